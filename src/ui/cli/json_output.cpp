/*
 * Builds the JSON answers and turns them into text. JsonDocument keeps keys in the order of
 * insertion, so the order of the assignments below is the order in the output. Builders return
 * values, and json_text() is the last step, where remaining bytes that are not UTF-8 are dealt
 * with.
 */
#include "ui/cli/json_output.hpp"

#include "net/meta.hpp"
#include "ui/cli/option_ids.hpp"
#include "util/utf8.hpp"

namespace pellaro::cli {
namespace {

std::string_view kind_name(ui::InstallKind kind) {
    switch (kind) {
        case ui::InstallKind::client:
            return command::client;
        case ui::InstallKind::mmc:
            return command::mmc;
        case ui::InstallKind::server:
            return command::server;
    }
    return "";
}

// Keeps a key present with null when there is no value, so that scripts find the same keys every
// time: 2 stays 2, an empty optional becomes null.
template <typename T>
JsonDocument or_null(const std::optional<T>& value) {
    return value ? JsonDocument(*value) : JsonDocument(nullptr);
}

}  // namespace

JsonDocument json_string(std::string_view text) {
    return util::utf8_lossy(text);
}

JsonDocument json_strings(const std::vector<std::string>& texts, std::string_view prefix) {
    // Starts as an array because a default-made document is null: with no texts the answer must be
    // [] and not null.
    JsonDocument array = JsonDocument::array();
    for (const std::string& text : texts) {
        array.push_back(json_string(std::string(prefix) + text));
    }
    return array;
}

// Looks at the direct subcommands only, and the first json flag found settles it. Without a
// subcommand the answer is text.
OutputFormat output_format(const Matches& matches) {
    for (const Matches& sub : matches.subcommands) {
        if (sub.flag(option::json)) {
            return OutputFormat::json;
        }
    }
    return OutputFormat::text;
}

std::string json_text(const JsonDocument& document) {
    // An indent of -1 gives the compact form, and false leaves non-ASCII letters unescaped. The
    // replace handler matters: the default one throws on invalid UTF-8.
    return document.dump(-1, ' ', false, JsonDocument::error_handler_t::replace) + "\n";
}

JsonDocument error_document(std::string_view message) {
    JsonDocument error;
    error["message"] = std::string(message);
    JsonDocument document;
    document["error"] = std::move(error);
    return document;
}

JsonDocument install_document(ui::InstallKind kind, const actions::InstallReport& report) {
    JsonDocument document;
    document["kind"] = std::string(kind_name(kind));
    document["game_version"] = report.game_version;
    document["loader_type"] = std::string(net::loader_name(report.loader));
    document["loader_version"] = report.loader_version;
    document["generation"] = or_null(report.generation);
    // Compared to yes so that the key holds true or false; the library would write a plain enum as
    // a number.
    document["plix"] = report.plix == actions::IncludePlix::yes;
    document["plix_version"] = or_null(report.plix_version);
    document["folder"] = util::path_text(report.folder);
    document["written"] = json_strings(report.written);
    document["profile"] = or_null(report.profile_name);
    // Both server keys are written for every kind, and are null when the report has no server
    // part.
    document["launch_jar"] =
        report.server ? JsonDocument(util::path_text(report.server->launch_jar)) : nullptr;
    document["java_command"] =
        report.server ? json_strings(report.server->java_command) : JsonDocument(nullptr);
    return document;
}

}  // namespace pellaro::cli
