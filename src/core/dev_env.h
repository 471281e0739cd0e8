#pragma once

#include "errors.h"

#include <QString>

#include <nlohmann/ordered_map.hpp>

#include <optional>

// Settings that reach the program from outside its preferences file: environment overrides
// under the product prefix (the former prefix still honoured) and, in a development run only,
// the development file in the program's root folder.
namespace qz {

// The development file is not valid UTF-8.
QZ_DECLARE_ERROR(DotEnvDecodeError, Error);

}  // namespace qz

namespace qz::dev_env {

inline constexpr const char* ENV_PREFIX = "QUILLORA_";
inline constexpr const char* LEGACY_ENV_PREFIX = "TARNWELL_";
inline constexpr const char* DEV_ENV_FILE_NAME = ".env.dev";

// Keys in the order of their first appearance.
using DotEnvValues = nlohmann::ordered_map<QString, QString>;

// ENV_PREFIX + Name, else LEGACY_ENV_PREFIX + Name, else Default; an empty value counts as
// unset. Read afresh on every call, returned untrimmed. Never fails.
QString env_with_legacy(const QString& Name, const QString& Default = {});

// Key "=" value lines of a UTF-8 file, trimmed; "#" lines and lines without "=" are skipped,
// a later key replaces an earlier value. Throws OsError (unreadable) or DotEnvDecodeError.
DotEnvValues parse_dotenv(const QString& Path_);

// The development file's settings, former-prefix keys completed under the current prefix,
// when the file exists and sets QUILLORA_DEV to "1"; otherwise empty. Throws as parse_dotenv.
DotEnvValues load_dev_env();

// Overrides the program's root folder (where the development file lives); nullopt restores it.
void set_program_root(std::optional<QString> Folder);

}  // namespace qz::dev_env
