#pragma once

// The rebuilt document of an imported proposal. So far only the name prefix of the anchors that
// mark its rebuilt Contents rows, which the page layout reads to recognise that Contents page.
namespace qz::import_document_builder {

// Every row of an import's rebuilt Contents carries an anchor named with this prefix and the
// source id of its heading.
inline constexpr const char* TOC_ANCHOR_PREFIX = "qz-toc-";

}  // namespace qz::import_document_builder
