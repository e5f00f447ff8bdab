#pragma once
// Maven paths and jar manifests for the server installer. Stateless; safe from any thread.

#include <filesystem>
#include <string>
#include <string_view>

#include "errors.hpp"

struct zip;

namespace pellaro::actions::server {

// Where a jar keeps its manifest.
inline constexpr std::string_view k_jar_manifest_name = "META-INF/MANIFEST.MF";

// The repository-relative path of the jar of the maven coordinate `name`: group (dots become
// "/"), artifact, version, then artifact-version.jar. Everything after the second colon is the
// version, so a.b:c:1:natives gives a/b/c/1:natives/c-1:natives.jar. Fails for a coordinate with
// fewer than three parts. The result is not checked for "..": callers that write it check it.
Result<std::string> split_artifact(std::string_view name);

// One logical manifest line broken into physical lines of at most 72 characters (Unicode
// characters, not bytes) with "\r\n " between them; a break right after a space continues with
// two spaces. No line end is added, but a break after the last character leaves a dangling
// "\r\n ".
std::string wrap_manifest_line(std::string_view line);

// The value of `attribute` in the jar's META-INF/MANIFEST.MF: the first line in any section that
// starts with "<attribute>: ", after the key, with ASCII whitespace stripped from both ends.
// Continuation lines are not joined. Fails when the jar cannot be opened as a zip archive, the
// manifest is missing, encrypted, compressed by another method than stored or deflate, fails its
// CRC or is not UTF-8, and with "server.error.failed_to_find_manifest_attribute" when no line
// matches. Never changes the jar.
Result<std::string> read_jar_manifest_attribute(const std::filesystem::path& jar,
                                                std::string_view attribute);

// The whole text of the open archive's META-INF/MANIFEST.MF, read to its end, where the archive
// reader checks the entry's CRC. Fails with "<label>: <libzip's text>" when the entry is missing,
// cannot be read or fails its CRC, and with "<label> is not valid UTF-8".
Result<std::string> read_manifest(zip* archive, std::string_view label);

// The path as libzip and started programs take it: the stored bytes on POSIX systems (not always
// UTF-8, and kept so that the file is still found), UTF-8 on Windows. Fails for a Windows name
// that is not Unicode text (an unpaired surrogate).
Result<std::string> path_bytes(const std::filesystem::path& path);

// `text` without ASCII whitespace (space, tab, LF, FF, CR) at either end.
std::string_view trim_ascii_whitespace(std::string_view text);

}  // namespace pellaro::actions::server
