#pragma once

// The local writing assistant's fixed facts that other parts of the interface show.
namespace qz::ai_model_manager {

// The name under which the local AI writing assistant is shown to the user.
inline constexpr const char* AI_ASSISTANT_PUBLIC_NAME = "Quillora Verbanel";

}  // namespace qz::ai_model_manager
