/*
 * Renders the command tree and a set of fixed texts as one roff string that uses the man macros.
 * Section builders return plain strings, except those that go through option_entry(): they return
 * a Result, because a directory default needs a hand-written text and the lack of one stops the
 * whole page. Texts are stored plain and pass through escape() once, on their way into a line,
 * while the terms of Entry rows are roff already. No builder changes shared state; man_page()
 * builds the command sections first, then joins all parts in page order.
 */
#include "ui/cli/docs/man_page.hpp"

#include <array>
#include <string_view>

#include "util/text.hpp"
#include "version.hpp"

namespace pellaro::cli::docs {
namespace {

// Default directories are computed where the program runs; the page says where they lie.
struct DirectoryDefault {
    // Matched against a path of exactly one word, so a row for a nested command such as server run
    // would never be found.
    std::string_view command;
    // The option's id without its dashes, "dir" for --dir.
    std::string_view option;
    // Plain text, escaped by default_text(). It carries no full stop, since option_entry() adds
    // one after it.
    std::string_view text;
};

// A command option or positional of directory kind that has a default needs a row here, otherwise
// man_page() returns an error and no page is made. A row that matches nothing is silently ignored.
// The row count is part of the type and has to grow with the table.
constexpr std::array<DirectoryDefault, 6> k_directory_defaults = {{
    {"client", "dir",
     "~/.minecraft, or on Linux the Flatpak launcher's ~/.var/app/com.mojang.Minecraft/.minecraft "
     "when only that one exists (~/Library/Application Support/minecraft on macOS, "
     "%APPDATA%\\.minecraft on Windows)"},
    {"mmc", "dir", "the current directory"},
    {"server", "dir", "./server"},
    {"status", "dir", "the current directory"},
    {"update", "dir", "the current directory"},
    {"remove", "dir", "the current directory"},
}};

// Follows the program name and a dash in the NAME section, so it is a phrase without a capital or
// a full stop. Tools such as whatis and apropos take their one-line description from there.
constexpr std::string_view k_summary =
    "install the Pellaro mod-loading toolchain for old Minecraft versions";

// Starts in lower case with a verb because description() prints the program name in bold right
// before it, and ends with a colon because the bullets of k_targets come next.
constexpr std::string_view k_introduction =
    "installs the Pellaro mod-loading toolchain for old Minecraft versions. For one game version "
    "it installs Fabric Loader or Quilt Loader with the project's intermediary mappings (the "
    "numbered \"Verdane\" generations) and, unless excluded, the Plix remapper agent:";

// The bullets together form one sentence, so each item carries its own comma or full stop;
// description() adds no punctuation.
constexpr std::array<std::string_view, 3> k_targets = {
    "into the official launcher's data directory (client),",
    "as a MultiMC/Prism Launcher instance, zip or folder (mmc, also prism),",
    "into a dedicated server directory, which it can then start (server, server run).",
};

// One element per paragraph, and the count is fixed in the type. Neighbouring literals join, so a
// comma left out between two paragraphs merges them and leaves the last element empty, which still
// compiles; k_json_output works the same way. These texts are written by hand and do not follow
// the command tree: a change in what a command does has to be repeated here.
constexpr std::array<std::string_view, 9> k_description = {
    "It also lists game versions, loader versions and intermediary generations. Everything it "
    "knows about versions, libraries and launch profiles it fetches when it runs, from the "
    "project's metadata service, maven repository and web site and from the game vendor's "
    "servers; their addresses are fixed when the program is built.",
    "The options of an install command come before its subcommand: "
    "pellaro-installer server -m 1.8.9 run --java /usr/bin/java, not "
    "pellaro-installer server run -m 1.8.9.",
    "Progress lines and the progress bar go to standard error, and only when it is an interactive "
    "terminal (TERM set and not dumb; on Windows a console): with standard error redirected to a "
    "file or a pipe nothing of the progress is written, neither the bar nor its lines, and the "
    "install runs the same. Results, listings and the closing text go to standard output. Text "
    "from the services is shown with its control characters escaped and bytes that are not UTF-8 "
    "replaced.",
    "server ... run installs only when the directory's launch jar is missing or built for another "
    "game version, then starts the server in the same terminal and stays until it ends: Ctrl-C "
    "reaches the server, and a SIGTERM sent to the installer (as containers do) is passed on to "
    "the server.",
    "Every command takes -h, --help; help followed by command names prints the help of that "
    "command.",
    "client puts the Plix agent's path into the loader profile as --dir gives it: a relative "
    "--dir stays relative, and the launcher resolves it from the game folder, so --dir .minecraft "
    "typed in the home folder gives a game that does not start. Give an absolute --dir, or run "
    "client from inside the launcher folder.",
    "Every file an install writes is written beside its name and takes the name only once it is "
    "complete and on the disk: after a failure or a kill a file is whole or absent, never short. "
    "A file that replaces another keeps that file's owner, group and mode. Run as root (with "
    "sudo), what an install makes inside a folder that someone else owns gets that folder's owner "
    "and group, so the user's launcher can still use it; in a folder of root's own nothing "
    "changes.",
    "client --game-dir gives the launch profile a game folder of its own, written as an absolute "
    "path (a relative one is taken from the current directory) and made when missing. A "
    "--profile-name must hold more than spaces, no control characters and at most 256 "
    "characters. Both need the profile (not with --generate-profile false) and are checked before "
    "anything is written.",
    "client changes launcher_profiles.json under an exclusive lock on "
    "launcher_profiles.json.lock beside it, which stays: two installs at once take turns, and "
    "one that waits says so. The launcher takes no such lock; close it while installing. A "
    "registry that is missing, unreadable or not writable is found before anything is removed "
    "or written.",
};

constexpr std::string_view k_license =
    "pellaro-installer is licensed under the Apache License, Version 2.0 (SPDX identifier "
    "Apache-2.0); the libraries built into it keep their own licences.";

// One tagged paragraph of the page. The two fields are treated differently by entries(): the term
// is copied as it is, the text is escaped.
struct Entry {
    // Holds its own font changes, which lets one term mix several names and separators. A hyphen
    // in it has to be written \\- in the source, as in fabric\\-server\\-launch.jar.
    std::string_view term;  // roff, already escaped
    std::string_view text;
};

// A count larger than the number of rows still compiles and prints an entry with an empty term and
// text, so change both together. The 143 in the last row follows the rule given before it: 128
// plus 15, the number of SIGTERM.
constexpr std::array<Entry, 4> k_exit_statuses = {{
    {"0",
     "Success, also after the help and --version; with --json the document is on standard "
     "output."},
    {"1",
     "The install or listing failed: one line \"Error while running Pellaro Installer CLI: ...\" "
     "on standard output (with --json on standard error, and {\"error\":{\"message\":\"...\"}} on "
     "standard output). Also when standard output could not be written (a full disk, a closed "
     "descriptor), then with a line on standard error, even after a successful install."},
    {"2",
     "Usage error (message and usage on standard error, nothing on standard output, also with "
     "--json; server --json ... run is one), or no arguments (help on standard error)."},
    {"\\fIother\\fR",
     "server ... run, once the started server has ended: the server's exit status (128 plus the "
     "signal number when a signal ended it). On Linux a SIGTERM sent to the installer, and a "
     "SIGINT that a process sends it, is passed on to the server, and the status is then the "
     "server's (143 when SIGTERM ended it)."},
}};

// What --json prints, one paragraph each.
constexpr std::array<std::string_view, 8> k_json_output = {
    "With --json, standard output carries exactly one JSON document (UTF-8, one line, ending with "
    "a line end) and nothing else; progress stays on standard error, only on a terminal. Keys "
    "are stable once written; new keys may be added.",
    "game-versions: an array of objects, one per version that the text lists: \"id\" (string), "
    "\"type\" (string), \"release_time\" (RFC 3339 string in UTC), \"historical\" (boolean), "
    "\"sides\" (array of \"client\" and/or \"server\"), \"generation\" (the number given with "
    "--gen, or null).",
    "loader-versions: an array of objects, the latest version first, then the others the text "
    "lists: \"version\", \"stable\" (boolean), \"latest\" (boolean), \"loader_type\" (\"fabric\" "
    "or \"quilt\"), \"maven\" (the coordinate), \"generation\" (number or null).",
    "intermediary-generations: an array of one or two objects, the latest generation first, then "
    "the stable one when it is another: \"generation\" (number), \"latest\", \"stable\" "
    "(booleans).",
    "client, mmc, server: one object: \"kind\" (\"client\", \"mmc\" or \"server\"), "
    "\"game_version\", \"loader_type\", \"loader_version\" (strings), \"generation\" (the "
    "generation the names were made with; null for a server without --gen), \"plix\" (boolean), "
    "\"plix_version\" (string or null), \"folder\" (absolute path), \"written\" (array of the "
    "files written and folders made, relative to \"folder\" with / between names, in the order "
    "written), \"profile\" (the launcher profile or instance name, or null), \"launch_jar\" "
    "(server: absolute path, else null), \"java_command\" (server: the program and arguments that "
    "server ... run would start in \"folder\", else null).",
    "update: one object: \"dir\", \"nothing_to_do\" (boolean: no install needed an update), "
    "\"installs\" (array, one object per install found: \"kind\", \"place\" (the launcher "
    "version id or the folder), \"game_version\", \"loader_type\", \"generation\", \"plix\", "
    "\"from\" and \"to\" (loader versions), \"updated\" (boolean), \"profiles\" (the launcher "
    "profiles switched), \"install\" (the object an install prints, or null when not updated), "
    "\"removed\" (what the new version no longer needs and was taken away, relative to the "
    "install's folder)).",
    "A failure (status 1) prints {\"error\":{\"message\":\"...\"}} with the text of the error "
    "line, "
    "which then goes to standard error. A usage error (status 2) prints nothing on standard "
    "output.",
    "server --json ... run is a usage error: the started server writes to standard output itself. "
    "Install with --json, then start the \"java_command\" in \"folder\".",
};

// The last row puts three variables in one term, each with its own \\fB...\\fR pair so that the
// commas between them stay in the roman font.
constexpr std::array<Entry, 6> k_environment = {{
    {"\\fBPELLARO_LOG\\fR",
     "Filter of the diagnostic log on standard error: comma-separated target=level directives; "
     "default pellaro_installer=info. PELLARO_LOG=http=debug shows one line per request: the URL, "
     "the status, the HTTP version, the bytes received, the time from request to completion and "
     "whether a connection was reused (or why the request failed). This is useful when an install "
     "is slow or fails in a script."},
    {"\\fBPELLARO_LOG_STYLE\\fR", "Colour of the diagnostic log: always, never or auto (default)."},
    {"\\fBHOME\\fR", "The home directory, for the default directories."},
    {"\\fBPATH\\fR",
     "Searched for java by server ... run (unless --java gives a path), and for the clipboard "
     "program of mmc --copy-profile-path true: wl-copy, xclip or xsel (pbcopy on macOS)."},
    {"\\fBTERM\\fR",
     "Progress is shown only when standard error is a terminal and TERM is set and not dumb."},
    {"\\fBhttps_proxy\\fR, \\fBhttp_proxy\\fR, \\fBno_proxy\\fR",
     "Proxy settings, honoured by the HTTP client."},
}};

// Upper-case words such as DIR and VERSION stand for values, and the whole path is in italics.
// Since a term begins with \\fI, a path that starts with a dot would not be read as a request
// here.
constexpr std::array<Entry, 5> k_files = {{
    {"\\fI~/.minecraft/launcher_profiles.json\\fR",
     "The official launcher's profile registry (launcher_profiles_microsoft_store.json when that "
     "file exists): client adds or updates the profile \"Pellaro GenN Fabric VERSION\" (or "
     "Quilt), or the one that --profile-name names: a second install under the same name changes "
     "only the version it starts (and, with --game-dir, its game folder) and keeps everything else "
     "in it."},
    {"\\fI~/.minecraft/versions/\\fR",
     "client writes the vanilla version folder VERSION-genN and the loader's version folder, "
     "with plix.jar beside its JSON, replacing older folders of the same names."},
    {"\\fIDIR/Pellaro GenN Fabric VERSION.zip\\fR",
     "The instance that mmc writes, or a folder of that name with --generate-zip false."},
    {"\\fIDIR/fabric\\-server\\-launch.jar\\fR, \\fIDIR/quilt\\-server\\-launch.jar\\fR",
     "The launch jar of a server install; java -jar starts the server with it."},
    {"\\fIDIR/libraries/\\fR, \\fIDIR/server.jar\\fR",
     "The server's libraries in maven layout, and the vanilla server jar (with "
     "--download-minecraft)."},
}};

// Text for the page: backslashes and hyphens as roff wants them; a line starting with a dot or
// an apostrophe would be read as a request.
std::string escape(std::string_view text) {
    // Takes plain text only. Escaping twice spoils the result: "-d" becomes "\-d", and a second
    // pass makes that "\e\-d", which prints a backslash.
    std::string out;
    for (char c : text) {
        if (c == '\\') {
            // \e prints the escape character, where a bare backslash would start an escape
            // sequence: %APPDATA%\.minecraft becomes %APPDATA%\e.minecraft.
            out += "\\e";
        } else if (c == '-') {
            // A bare hyphen may be set as a typographic hyphen, which a shell does not accept when
            // an option is copied from the page; \- gives the minus sign.
            out += "\\-";
        } else {
            out += c;
        }
    }
    // \& has no width, so "./server" becomes "\&./server" and looks unchanged. It is added even
    // when the text ends up in the middle of a line, where it has no effect. Only the first
    // character is examined, so a text has to be a single line.
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) {
        out.insert(0, "\\&");
    }
    return out;
}

// Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal + a temporary string.
std::string wrap(std::string_view before, std::string_view inner, std::string_view after) {
    std::string out(before);
    out += inner;
    out += after;
    return out;
}

// A help text as a sentence of the page: the tree's texts end with a full stop or not.
std::string sentence(std::string_view text) {
    // Only a full stop counts as an ending: a text that closes with a bracket or a question mark
    // still gets one added.
    return escape(text) + (text.ends_with('.') ? "" : ".");
}

// Escapes its argument itself, so pass plain text. \fR switches to roman and not back to the font
// in use before, so bold and italic parts can follow each other but not be nested.
std::string bold(std::string_view text) {
    return wrap("\\fB", escape(text), "\\fR");
}

std::string italic(std::string_view text) {
    return wrap("\\fI", escape(text), "\\fR");
}

// Unescaped words for the error message of default_text(), not for the page: the path {server,
// run} gives the program name followed by "server run".
std::string path_text(const CommandDoc& command) {
    std::vector<std::string> words = {k_program};
    words.insert(words.end(), command.path.begin(), command.path.end());
    return util::join(words, " ");
}

// "-m VERSION" in roff.
std::string usage_of(const OptionDoc& option) {
    // Needs an option with at least one name, since front() on an empty list is undefined.
    // Positionals have no names and are written by synopsis_line() instead. An empty value_name
    // marks an option that takes no value, and then the name stands alone.
    std::string out = bold(option.names.front());
    if (!option.value_name.empty()) {
        out += " ";
        out += italic(option.value_name);
    }
    return out;
}

bool has_optional_options(const CommandDoc& command) {
    for (const OptionDoc& option : command.options) {
        // Automatic options do not count, so a command that has nothing else to offer gets no
        // [OPTIONS] in its synopsis.
        if (!option.required && !option.automatic) {
            return true;
        }
    }
    return false;
}

// One command's words in a synopsis line: its name, required options, [OPTIONS].
std::string synopsis_words(const CommandDoc& command) {
    std::vector<std::string> words;
    if (!command.path.empty()) {
        words.push_back(bold(command.name()));
    }
    for (const OptionDoc& option : command.options) {
        if (option.required) {
            words.push_back(usage_of(option));
        } else if (command.path.empty()) {
            // The program's own options are spelled out by name, automatic ones included; for a
            // command they are covered by the general [OPTIONS] below.
            words.push_back(wrap("[", bold(option.names.front()), "]"));
        }
    }
    if (has_optional_options(command)) {
        words.push_back(wrap("[", italic("OPTIONS"), "]"));
    }
    return util::join(words, " ");
}

std::string synopsis_line(const CommandDoc& top, const CommandDoc& command) {
    std::vector<std::string> words = {bold(k_program)};
    // Walks down from the program to the command, so that the options of a parent stand before the
    // name of its subcommand, where the parser expects them: server run gives the words of server
    // first, then those of run.
    const CommandDoc* at = &top;
    for (const std::string& name : command.path) {
        for (const CommandDoc& sub : at->subcommands) {
            if (sub.name() == name) {
                // The loop's range was fixed when it started, so moving at to a child does not
                // disturb it. If no child has the name, at stays on the parent and its words are
                // printed again; the command therefore has to come from the same tree as top.
                at = &sub;
            }
        }
        words.push_back(synopsis_words(*at));
    }
    // The program itself has an empty path, so the loop above added nothing for it.
    if (command.path.empty()) {
        words.push_back(synopsis_words(top));
        words.push_back(italic("COMMAND"));
    }
    for (const OptionDoc& positional : command.positionals) {
        std::string word = italic(positional.value_name);
        // The dots go outside the brackets: a repeated positional NAME is shown as NAME... when
        // required and as [NAME]... when not. Only the positionals of the last command on the path
        // are shown.
        words.push_back((positional.required ? word : "[" + word + "]") +
                        (command.repeated_positional ? "..." : ""));
    }
    return util::join(words, " ") + "\n";
}

Result<std::string> default_text(const CommandDoc& command, const OptionDoc& option) {
    // For a directory, default_value only tells that a default exists. Its content was computed on
    // the machine that builds the page and would be wrong for a reader elsewhere, so it is never
    // printed.
    if (option.kind != ValueKind::directory) {
        return bold(option.default_value);
    }
    for (const DirectoryDefault& known : k_directory_defaults) {
        // For client --dir the path has one word, the name is "client" and the id is "dir", so the
        // first row matches.
        if (command.path.size() == 1 && known.command == command.name() &&
            known.option == option.id()) {
            return escape(known.text);
        }
    }
    // Failing here is deliberate control flow: the error travels through option_entry() and
    // man_page() to main(), which prints it and writes no file, neither the page nor the
    // completion scripts.
    return fail("no text for the default of " + path_text(command) + " --" + option.id() +
                " (it depends on the machine)");
}

Result<std::string> option_entry(const CommandDoc& command, const OptionDoc& option) {
    std::vector<std::string> names;
    for (const std::string& name : option.names) {
        names.push_back(bold(name));
    }
    // An entry without names is a positional, shown by its value name alone. An option lists all
    // its names before the value: -d and --dir with value DIR give "-d, --dir DIR", names in bold
    // and DIR in italics.
    std::string term = option.names.empty() ? italic(option.value_name) : util::join(names, ", ");
    if (!option.names.empty() && !option.value_name.empty()) {
        term += " ";
        term += italic(option.value_name);
    }
    // .TP takes exactly the next input line as the tag and what follows as the indented body, so
    // the term must stay on one line.
    std::string out = ".TP\n" + term + "\n" + sentence(option.help) + "\n";
    if (option.required) {
        out += "Required.\n";
    }
    if (!option.default_value.empty()) {
        TRY_ASSIGN(std::string value, default_text(command, option));
        out += "Default: " + value + ".\n";
    }
    if (!option.accepted.empty()) {
        std::vector<std::string> values;
        for (const std::string& value : option.accepted) {
            values.push_back(bold(value));
        }
        out += "Values: " + util::join(values, ", ") + ".\n";
    }
    return out;
}

Result<std::string> command_section(const CommandDoc& command) {
    // The quotes make a path of several words one argument of .SS. The path must not be empty;
    // commands() leaves the program itself out for that reason.
    std::string out = ".SS \"" + escape(util::join(command.path, " ")) + "\"\n";
    out += sentence(command.about) + "\n";
    if (!command.aliases.empty()) {
        std::vector<std::string> aliases;
        for (const std::string& alias : command.aliases) {
            aliases.push_back(bold(alias));
        }
        out += "Other names: " + util::join(aliases, ", ") + ".\n";
    }
    // Positionals and options share one entry format, with the positionals first.
    for (const OptionDoc& positional : command.positionals) {
        TRY_ASSIGN(std::string entry, option_entry(command, positional));
        out += entry;
    }
    for (const OptionDoc& option : command.options) {
        TRY_ASSIGN(std::string entry, option_entry(command, option));
        out += entry;
    }
    return out;
}

// A template over the table type, because the tables differ in length and so are different
// std::array types.
std::string entries(const auto& table) {
    std::string out;
    for (const Entry& entry : table) {
        out += ".TP\n" + std::string(entry.term) + "\n" + escape(entry.text) + "\n";
    }
    return out;
}

std::string header() {
    // The empty third argument is the place of the date. With no date in it, the same tree and
    // version give the same page on any day.
    std::string out = ".TH PELLARO\\-INSTALLER 1 \"\" \"" + escape(k_program) + " " +
                      std::string(k_version) + "\" \"User Commands\"\n";
    // Option names and paths must stay whole: no hyphenation, ragged right.
    out += ".nh\n.ad l\n";
    // The separator is added after escaping, as ready roff; run through escape() it would print a
    // backslash.
    out += ".SH NAME\n" + escape(k_program) + " \\- " + escape(k_summary) + "\n";
    return out;
}

std::string synopsis(const CommandDoc& top) {
    std::string out = ".SH SYNOPSIS\n";
    for (const CommandDoc* command : all_commands(top)) {
        // Without .br roff would fill the synopsis lines together into one paragraph.
        out += synopsis_line(top, *command) + ".br\n";
    }
    return out;
}

std::string description() {
    std::string out = ".SH DESCRIPTION\n";
    out += bold(k_program) + " " + escape(k_introduction) + "\n";
    for (std::string_view target : k_targets) {
        // \(bu is the bullet, and 2 is the indent of the text after it.
        out += ".IP \\(bu 2\n" + escape(target) + "\n";
    }
    for (std::string_view paragraph : k_description) {
        // .PP also ends the indent that the bullets before the first paragraph have set.
        out += ".PP\n" + escape(paragraph) + "\n";
    }
    return out;
}

Result<std::string> commands(const CommandDoc& top) {
    std::string out = ".SH OPTIONS\n";
    for (const OptionDoc& option : top.options) {
        TRY_ASSIGN(std::string entry, option_entry(top, option));
        out += entry;
    }
    out += ".SH COMMANDS\n";
    for (const CommandDoc* command : all_commands(top)) {
        // The program's own options are already printed under OPTIONS, and its empty path would
        // give a heading without text.
        if (!command->path.empty()) {
            TRY_ASSIGN(std::string section, command_section(*command));
            out += section;
        }
    }
    return out;
}

std::string example_section() {
    std::string out = ".SH EXAMPLES\n";
    for (const Example& example : examples()) {
        std::vector<std::string> words;
        // A variable setting goes before the program name, as a shell reads it:
        // PELLARO_LOG=http=debug, then the program, then client -m 1.8.9.
        if (!example.environment.empty()) {
            words.push_back(escape(example.environment));
        }
        words.push_back(escape(k_program));
        for (const std::string& arg : example.args) {
            // An argument that is empty or holds a space or a quote is shown in double quotes, so
            // that a reader can paste the line: -Xmx2G -Xms1G is one argument after --args and
            // appears as "-Xmx2G -Xms1G". The quotes are put on before escaping, which leaves them
            // alone.
            bool plain = !arg.empty() && arg.find_first_of(" \"'") == std::string::npos;
            words.push_back(escape(plain ? arg : "\"" + arg + "\""));
        }
        // The whole command line is a single bold span, which is why its words are only escaped: a
        // bold() word would end the span at its own \fR.
        out += ".TP\n\\fB" + util::join(words, " ") + "\\fR\n" + escape(example.what) + "\n";
    }
    return out;
}

}  // namespace

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. Each row gives the arguments, the environment setting (empty for none) and the
// explanation; the program name is not among the arguments.
const std::vector<Example>& examples() {
    static const std::vector<Example> k_examples = {
        {{"client", "-m", "1.8.9"},
         "",
         "Installs Fabric Loader for 1.8.9 into ~/.minecraft and adds a launcher profile."},
        {{"mmc", "-m", "1.14.4", "--loader-type", "quilt", "--generate-zip", "false", "-d",
          "instances"},
         "",
         "Writes a MultiMC/Prism instance folder for 1.14.4 with Quilt Loader into instances."},
        {{"server", "-m", "1.8.9", "--download-minecraft"},
         "",
         "Installs a server into ./server, with the vanilla server jar."},
        {{"server", "-d", "srv", "-m", "1.8.9", "run", "--java", "/usr/bin/java", "--args",
          "-Xmx2G -Xms1G"},
         "",
         "Installs a server into srv when needed, then starts it with two Java arguments."},
        {{"loader-versions", "--show-betas", "--loader-type", "quilt"},
         "",
         "Lists the Quilt Loader versions, betas included."},
        {{"game-versions", "--gen", "2", "--show-snapshots"},
         "",
         "Lists the game versions of intermediary generation 2, snapshots included."},
        {{"intermediary-generations"}, "", "Shows the latest and the stable generation."},
        {{"status", "-d", "server"},
         "",
         "Shows the server installed in ./server: versions, the server jar, the libraries and "
         "whether a newer loader exists."},
        {{"update", "-d", "server"},
         "",
         "Installs the newest stable loader for the server in ./server, keeping its worlds, mods "
         "and settings."},
        {{"client", "-m", "1.8.9"},
         "PELLARO_LOG=http=debug",
         "The same install, with one diagnostic line per HTTP request on standard error."},
    };
    return k_examples;
}

std::string json_section() {
    std::string out = ".SH JSON OUTPUT\n";
    for (std::string_view paragraph : k_json_output) {
        out += ".PP\n" + escape(paragraph) + "\n";
    }
    return out;
}

Result<std::string> man_page(const CommandDoc& top) {
    // The one step that can fail runs first, so an error returns before the other sections are
    // built. Its text already holds both the OPTIONS and the COMMANDS section.
    TRY_ASSIGN(std::string command_text, commands(top));
    // The header has to come first, since .TH sets up the page before any section. The headings of
    // the table sections and the licence are written here because entries() produces only the
    // rows.
    return header() + synopsis(top) + description() + command_text + json_section() +
           ".SH EXIT STATUS\n" + entries(k_exit_statuses) + ".SH ENVIRONMENT\n" +
           entries(k_environment) + ".SH FILES\n" + entries(k_files) + example_section() +
           ".SH LICENSE\n" + escape(k_license) + "\n";
}

}  // namespace pellaro::cli::docs
