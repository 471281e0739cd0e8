# Fails when the import tool needs a shared library the import never calls: each one the tool
# names is mapped and relocated at every start, before any file is read.
#   cmake -DREADELF=... -DTOOL=... -P import_dump_links.cmake
execute_process(COMMAND ${READELF} -d ${TOOL} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not read the dynamic section of ${TOOL}")
endif()
# The model downloads' HTTP and TLS libraries, the widget side of Qt, and the compound-file
# library of legacy Word files with its object system (loaded when such a file is read).
foreach(library libcurl libssl libQt6Network libQt6Widgets libgsf-1 libgobject-2.0 libgio-2.0)
  if(dynamic MATCHES "\\[${library}\\.so")
    message(FATAL_ERROR "${TOOL} needs ${library}, which the import never calls")
  endif()
endforeach()
