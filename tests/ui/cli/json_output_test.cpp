// --json through the real program against the local fixture service: every command prints one
// JSON document on standard output and nothing else, with its keys in a fixed order and their
// types as written down; installs name exactly what they wrote; failures print the error object
// with the error line's text, and hostile texts from the service still give valid JSON.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/cli_output.hpp"
#include "support/fixture_service.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The _or_null kinds are for keys that may hold null. Such a key must still be present, because
// expect_schema compares the full list of names.
enum class Type { string, number, boolean, array, string_or_null, number_or_null, array_or_null };

bool has_type(const Json& value, Type type) {
    switch (type) {
        case Type::string:
            return value.is_string();
        case Type::number:
            // The JSON parser stores a whole number without a minus sign as unsigned, so a
            // negative number or a fraction fails this check.
            return value.is_number_unsigned();
        case Type::boolean:
            return value.is_boolean();
        case Type::array:
            return value.is_array();
        case Type::string_or_null:
            return value.is_string() || value.is_null();
        case Type::number_or_null:
            return value.is_number_unsigned() || value.is_null();
        case Type::array_or_null:
            return value.is_array() || value.is_null();
    }
    // Each enumerator returns from the switch, so this is reached only for a value outside the
    // enum. Without a default label a compiler can warn when a new enumerator has no case.
    return false;
}

struct Key {
    std::string name;
    Type type;
};

// The object has exactly these keys, in this order, with these types.
void expect_schema(const Json& object, const std::vector<Key>& keys) {
    // A failed ASSERT leaves this function but not the test that called it, so the caller goes on
    // with its own checks.
    ASSERT_TRUE(object.is_object()) << object.dump();
    std::vector<std::string> names;
    // ordered_json keeps the keys in the order of the document. The default json type would sort
    // them, and the comparison of names at the end would no longer see the printed order.
    for (const auto& [name, value] : object.items()) {
        names.push_back(name);
    }
    std::vector<std::string> wanted;
    for (const Key& key : keys) {
        wanted.push_back(key.name);
        // contains() has to come first: reading a missing key with [] on a const object is not
        // allowed, and && skips the read when the key is absent.
        EXPECT_TRUE(object.contains(key.name) && has_type(object[key.name], key.type))
            << key.name << " in " << object.dump();
    }
    // Comparing the two lists as a whole finds a missing key, an extra key and a wrong order at
    // once.
    EXPECT_EQ(names, wanted);
}

// The generation is a number when the listing was asked for one with --gen, as the value checks
// below show with 2.
const std::vector<Key> k_game_version_keys = {
    {"id", Type::string},          {"type", Type::string}, {"release_time", Type::string},
    {"historical", Type::boolean}, {"sides", Type::array}, {"generation", Type::number_or_null}};
const std::vector<Key> k_loader_version_keys = {
    {"version", Type::string},     {"stable", Type::boolean}, {"latest", Type::boolean},
    {"loader_type", Type::string}, {"maven", Type::string},   {"generation", Type::number_or_null}};
const std::vector<Key> k_generation_keys = {
    {"generation", Type::number}, {"latest", Type::boolean}, {"stable", Type::boolean}};
// One shape serves all three kinds of install. What does not apply is null and not left out: a
// client install has no launch_jar, a server install no profile.
const std::vector<Key> k_install_keys = {{"kind", Type::string},
                                         {"game_version", Type::string},
                                         {"loader_type", Type::string},
                                         {"loader_version", Type::string},
                                         {"generation", Type::number_or_null},
                                         {"plix", Type::boolean},
                                         {"plix_version", Type::string_or_null},
                                         {"folder", Type::string},
                                         {"written", Type::array},
                                         {"profile", Type::string_or_null},
                                         {"launch_jar", Type::string_or_null},
                                         {"java_command", Type::array_or_null}};

class JsonOutputTest : public ::testing::Test {
  protected:
    // Runs the program with the fixture service as its origin. A test that needs another origin
    // calls run_cli itself.
    ProcessResult cli(const std::vector<std::string>& args) {
        return run_cli(args, m_service.base_url());
    }

    // Runs `args` and answers the one document on standard output; nothing else may be there.
    Json document(const std::vector<std::string>& args, int status = 0) {
        const ProcessResult result = cli(args);
        // These are EXPECT checks because ASSERT cannot be used in a function that returns a
        // value. A wrong status is recorded, and the output is still parsed.
        EXPECT_EQ(result.status, status) << result.out << result.err;
        EXPECT_TRUE(result.out.ends_with("\n")) << result.out;
        // One line in all means that no progress text comes before the document and that line
        // breaks inside its strings are escaped.
        EXPECT_EQ(line_count(result.out), 1U) << result.out;
        return Json::parse(result.out);  // throws, failing the test, on anything but one document
    }

    // Makes a launcher folder with an empty profile registry, so a profile found there later was
    // put there by the install. Calling it again in the same test empties the registry again.
    fs::path launcher_dir() {
        write_file(m_temp / "mc" / "launcher_profiles.json", R"({"profiles":{}})");
        return m_temp / "mc";
    }

    // GoogleTest builds a new fixture object for each test, so replaced answers, recorded requests
    // and written files do not carry over from one test to the next.
    FixtureService m_service;
    TempDir m_temp;
};

// The ids a text listing prints on its last line, in order.
std::vector<std::string> listed_words(const std::string& text) {
    // Drops the final line break first, since otherwise the search for the last break would find
    // that one and leave an empty line. For text of a single line rfind gives npos, and npos + 1
    // wraps to 0, which keeps the whole line.
    std::string last = text.substr(0, text.size() - 1);
    last = last.substr(last.rfind('\n') + 1);
    std::vector<std::string> words;
    // A word counts only when a space follows it, so the listing must end its last id with a space
    // too. "1.8.9 1.8.8 " gives 1.8.9 and 1.8.8; without the space at the end, 1.8.8 would be
    // dropped.
    for (std::size_t start = 0, space; (space = last.find(' ', start)) != std::string::npos;
         start = space + 1) {
        words.push_back(last.substr(start, space - start));
    }
    return words;
}

TEST_F(JsonOutputTest, ListingsShowTheTextsEntriesWithWhatTheTextLeavesOut) {
    struct Case {
        std::vector<std::string> args;
        std::string key;  // the entry's key that the text lists
        // A pointer to one of the shared key lists, which live for the whole program, so no row
        // needs a copy.
        const std::vector<Key>* keys;
    };
    const Case cases[] = {
        {{"game-versions"}, "id", &k_game_version_keys},
        {{"game-versions", "--gen", "2", "--show-snapshots", "--show-historical"},
         "id",
         &k_game_version_keys},
        {{"loader-versions", "--show-betas"}, "version", &k_loader_version_keys},
        {{"loader-versions", "--loader-type", "quilt", "--gen", "3"},
         "version",
         &k_loader_version_keys},
    };
    for (const Case& c : cases) {
        // Two rows can share a command name, so the number of arguments is added to tell them
        // apart.
        SCOPED_TRACE(c.args.front() + " " + std::to_string(c.args.size()));
        std::vector<std::string> with_json = c.args;
        with_json.push_back("--json");
        const Json list = document(with_json);
        ASSERT_TRUE(list.is_array());
        // An empty list would skip the loop below, and the schema would go unchecked.
        ASSERT_FALSE(list.empty());
        std::vector<std::string> ids;
        for (const Json& entry : list) {
            expect_schema(entry, *c.keys);
            ids.push_back(entry[c.key].get<std::string>());
        }
        // The same arguments without --json. Both runs ask the same fixture service, so their
        // entries can be compared.
        const ProcessResult text = cli(c.args);
        ASSERT_EQ(text.status, 0) << text.out;
        // Compares the order as well as the ids.
        EXPECT_EQ(ids, listed_words(text.out));
    }
}

TEST_F(JsonOutputTest, ListingValuesComeFromTheService) {
    // Comparing ordered_json objects takes the order of their keys into account, so this fixes
    // both the order of the entries and that of the keys within them.
    EXPECT_EQ(document({"intermediary-generations", "--json"}),
              Json::parse(R"([{"generation":3,"latest":true,"stable":false},
                              {"generation":2,"latest":false,"stable":true}])"));

    // Without --show-betas the latest (a beta) still comes first, as the text's first line names
    // it; the list after it holds only stable versions.
    const Json loaders = document({"loader-versions", "--json"});
    // Makes sure that at least one entry follows the latest one; otherwise the loop below would
    // check nothing.
    ASSERT_GE(loaders.size(), 2U);
    EXPECT_EQ(loaders[0]["version"], "0.17.0-beta.1");
    EXPECT_EQ(loaders[0]["latest"], true);
    EXPECT_EQ(loaders[0]["stable"], false);
    EXPECT_EQ(loaders[0]["maven"], "net.fabricmc:fabric-loader:0.17.0-beta.1");
    // No --gen was given, so the key is there with null.
    EXPECT_EQ(loaders[0]["generation"], nullptr);
    // Starts at 1 because entry 0 is the beta checked above, the one entry that may be latest and
    // not stable.
    for (std::size_t i = 1; i < loaders.size(); ++i) {
        EXPECT_EQ(loaders[i]["stable"], true);
        EXPECT_EQ(loaders[i]["latest"], false);
    }

    const Json versions =
        document({"game-versions", "--gen", "2", "-s", "--show-historical", "--json"});
    // Returns a copy of the first entry with this id. The id must be in the listing, as the
    // iterator is read without comparing it to the end.
    const auto find = [&](const std::string& id) {
        return *std::ranges::find_if(versions, [&](const Json& v) { return v["id"] == id; });
    };
    EXPECT_EQ(find("1.8.9")["release_time"], "2015-12-03T09:24:44Z");
    EXPECT_EQ(find("1.8.9")["sides"], Json::parse(R"(["client","server"])"));
    EXPECT_EQ(find("1.8.9")["generation"], 2);
    EXPECT_EQ(find("b1.7.3")["historical"], true);
    // A single side is still given as an array, not as a bare string.
    EXPECT_EQ(find("b1.7.3")["sides"], Json::parse(R"(["server"])"));
}

// Every path the document names as written exists below its folder, and (where the install
// owns the whole folder) nothing else was written.
void expect_written_exist(const Json& install) {
    // The written paths are relative to this folder, so it must be absolute to mean the same place
    // from any working directory.
    const fs::path folder = fs::path(install["folder"].get<std::string>());
    EXPECT_TRUE(folder.is_absolute()) << folder;
    std::set<std::string> seen;
    for (const Json& path : install["written"]) {
        const std::string relative = path.get<std::string>();
        // insert().second is false when the path was already in the set, which is how a path named
        // twice is found.
        EXPECT_TRUE(seen.insert(relative).second) << "twice: " << relative;
        // Joining a folder with an absolute path drops the folder, so the existence check below
        // could pass for a file elsewhere. The search for ".." is by text and also turns down a
        // name such as "a..b".
        EXPECT_FALSE(relative.starts_with("/") || relative.find("..") != std::string::npos);
        EXPECT_TRUE(fs::exists(folder / relative)) << relative;
    }
}

// The regular files that the document names under the prefix `below`, with the prefix cut off and
// the rest sorted, to be compared with files_below. With "versions/", the path "versions/a/a.json"
// becomes "a/a.json". Folders named as written are left out, since files_below lists files alone.
std::vector<std::string> files_in(const Json& install, const std::string& below = "") {
    std::vector<std::string> files;
    for (const Json& path : install["written"]) {
        const std::string relative = path.get<std::string>();
        if (relative.starts_with(below) &&
            fs::is_regular_file(fs::path(install["folder"].get<std::string>()) / relative)) {
            files.push_back(relative.substr(below.size()));
        }
    }
    std::ranges::sort(files);
    return files;
}

// The regular files below `root`, relative, sorted.
std::vector<std::string> files_below(const fs::path& root) {
    std::vector<std::string> files;
    for (const std::string& entry : tree(root)) {
        // tree() marks a folder with a slash at the end, and that is what tells the two apart
        // here.
        if (!entry.ends_with("/")) {
            files.push_back(entry);
        }
    }
    return files;
}

TEST_F(JsonOutputTest, ClientNamesTheFoldersFilesAndProfileItWrote) {
    const fs::path dir = launcher_dir();
    const Json install = document({"client", "-m", "1.8.9", "-d", dir.string(), "--json"});
    expect_schema(install, k_install_keys);
    EXPECT_EQ(install["kind"], "client");
    EXPECT_EQ(install["game_version"], "1.8.9");
    EXPECT_EQ(install["loader_type"], "fabric");
    EXPECT_EQ(install["loader_version"], "0.17.0-beta.1");
    EXPECT_EQ(install["generation"], 2);  // the stable one: none was given
    EXPECT_EQ(install["plix"], true);
    EXPECT_EQ(install["plix_version"], "1.2.0");
    // The program reports the resolved path, so the expected one is resolved too; a temporary
    // folder reached through a symbolic link would differ otherwise.
    EXPECT_EQ(fs::path(install["folder"].get<std::string>()), fs::canonical(dir));
    EXPECT_EQ(install["profile"], "Pellaro Gen2 Fabric 1.8.9");
    EXPECT_EQ(install["launch_jar"], nullptr);
    EXPECT_EQ(install["java_command"], nullptr);
    expect_written_exist(install);
    // Equal lists mean that each named file exists and that no file was written without being
    // named. The check is held to versions/ because the registry was in the launcher folder before
    // the install.
    EXPECT_EQ(files_in(install, "versions/"), files_below(dir / "versions"));
    const auto& written = install["written"];
    // The registry was there already, but the install changed it, so it counts as written. The
    // name is wrapped in Json because the search compares elements of that type.
    EXPECT_NE(std::ranges::find(written, Json("launcher_profiles.json")), written.end());
    EXPECT_TRUE(Json::parse(read_file(dir / "launcher_profiles.json"))["profiles"].contains(
        "Pellaro Gen2 Fabric 1.8.9"));

    // Without a profile and without Plix: neither the registry nor the agent is named.
    const Json bare = document({"client", "-m", "1.8.9", "-d", dir.string(), "-p", "false",
                                "--exclude-plix", "--gen", "3", "--json"});
    // This is a second install into the same folder, with other choices.
    EXPECT_EQ(bare["profile"], nullptr);
    EXPECT_EQ(bare["plix"], false);
    EXPECT_EQ(bare["plix_version"], nullptr);
    EXPECT_EQ(bare["generation"], 3);
    // The registry is still on disk from before, so its absence here shows that the list covers
    // this run and not the contents of the folder.
    for (const Json& path : bare["written"]) {
        EXPECT_FALSE(path.get<std::string>().ends_with("plix.jar")) << path;
        EXPECT_NE(path, "launcher_profiles.json");
    }
}

TEST_F(JsonOutputTest, MmcNamesTheZipOrEveryFileOfTheFolder) {
    const fs::path out = m_temp / "out";
    // prism is another name for the same command; the kind in the document is mmc either way.
    const Json zip = document({"prism", "-m", "1.8.9", "-d", out.string(), "--json"});
    expect_schema(zip, k_install_keys);
    EXPECT_EQ(zip["kind"], "mmc");
    EXPECT_EQ(zip["profile"], "Pellaro Gen2 Fabric 1.8.9");
    // The zip is the one path named, so the files packed in it do not appear on their own.
    EXPECT_EQ(zip["written"], Json::parse(R"(["Pellaro Gen2 Fabric 1.8.9.zip"])"));
    expect_written_exist(zip);

    // The other loader gives this instance another name, which keeps it apart from the zip in the
    // same output folder.
    const Json folder = document({"mmc", "-m", "1.8.9", "-d", out.string(), "-z", "false",
                                  "--loader-type", "quilt", "--json"});
    expect_schema(folder, k_install_keys);
    EXPECT_EQ(folder["loader_type"], "quilt");
    EXPECT_EQ(folder["profile"], "Pellaro Gen2 Quilt 1.8.9");
    // The next line reads element 0, which must exist.
    ASSERT_FALSE(folder["written"].empty());
    // The instance folder itself is named, ahead of its contents. files_in skips it below because
    // it is not a regular file.
    EXPECT_EQ(folder["written"][0], "Pellaro Gen2 Quilt 1.8.9");
    expect_written_exist(folder);
    EXPECT_EQ(files_in(folder, "Pellaro Gen2 Quilt 1.8.9/"),
              files_below(out / "Pellaro Gen2 Quilt 1.8.9"));
}

TEST_F(JsonOutputTest, ServerNamesItsFilesAndTheCommandThatRunWouldStart) {
    const fs::path dir = m_temp / "srv";
    const Json install =
        document({"server", "-m", "1.8.9", "-d", dir.string(), "--download", "--json"});
    expect_schema(install, k_install_keys);
    EXPECT_EQ(install["kind"], "server");
    // With no --gen a server install reports null, whereas the client install above reports the
    // stable generation it chose.
    EXPECT_EQ(install["generation"], nullptr);
    EXPECT_EQ(install["profile"], nullptr);
    EXPECT_EQ(install["plix_version"], "1.2.0");
    expect_written_exist(install);
    // The folder did not exist before, so here the whole tree can be compared without a prefix.
    EXPECT_EQ(files_in(install), files_below(dir));

    const fs::path jar = fs::canonical(dir) / "fabric-server-launch.jar";
    EXPECT_EQ(fs::path(install["launch_jar"].get<std::string>()), jar);
    // Stops before the four reads below if the command has another length.
    ASSERT_EQ(install["java_command"].size(), 4U);
    // No Java path was given, so the command names plain java, to be found on the search path.
    EXPECT_EQ(install["java_command"][0], "java");
    EXPECT_EQ(install["java_command"][1], "-jar");
    EXPECT_EQ(install["java_command"][2], install["launch_jar"]);
    EXPECT_EQ(install["java_command"][3], "nogui");
}

TEST_F(JsonOutputTest, AFailureGivesTheErrorObjectWithTheErrorLinesText) {
    struct Case {
        std::vector<std::string> args;
        std::string origin;  // empty: the fixture service
        // Empty means that the exact text is not fixed here; the loop then asks only that the
        // message names 127.0.0.1.
        std::string message;
    };
    // Port 1 on the local machine, where no service is expected to listen, so the connection fails
    // without any traffic leaving the machine.
    const std::string refused = "http://127.0.0.1:1";
    const Case cases[] = {
        {{"client", "-m", "9.9", "-d", launcher_dir().string(), "--json"},
         "",
         "Could not find Minecraft version 9.9 among supported versions!"},
        {{"server", "-m", "1.8.9", "-d", (m_temp / "srv").string(), "--json"}, refused, ""},
        {{"game-versions", "--json"}, refused, ""},
        {{"intermediary-generations", "--json"}, refused, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const ProcessResult result =
            run_cli(c.args, c.origin.empty() ? m_service.base_url() : c.origin);
        EXPECT_EQ(result.status, 1);
        // The cut below relies on this prefix, so the test stops if it is missing.
        ASSERT_TRUE(result.err.starts_with(k_error)) << result.err;
        // Takes the text between the prefix and the final line break: the prefix's length is
        // subtracted once, and 1 more for the break.
        const std::string message =
            result.err.substr(k_error.size(), result.err.size() - k_error.size() - 1);
        if (!c.message.empty()) {
            EXPECT_EQ(message, c.message);
        } else {
            EXPECT_NE(message.find("127.0.0.1"), std::string::npos) << message;
        }
        // Putting the parts together again proves that the character cut off at the end was a line
        // break.
        EXPECT_EQ(result.err, std::string(k_error) + message + "\n");
        // The doubled braces matter: {"message", message} alone would become an array of two
        // strings, while a list holding that pair becomes an object.
        const Json want = {{"error", {{"message", message}}}};
        // Compares byte for byte, so the output must be the compact form with one line break after
        // it.
        EXPECT_EQ(result.out, want.dump() + "\n");
    }
}

TEST_F(JsonOutputTest, WithRunItIsAUsageErrorBeforeAnyRequest) {
    const ProcessResult result = cli({"server", "-m", "1.8.9", "-d", (m_temp / "srv").string(),
                                      "--json", "run", "--java", "java"});
    // A usage error ends with 2, whereas the failed commands in the test above end with 1.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("error: --json cannot be used with run")) << result.err;
    // An empty request log and the missing folder below show that the command line was turned down
    // before any work began.
    EXPECT_TRUE(m_service.requests().empty());
    EXPECT_FALSE(fs::exists(m_temp / "srv"));
}

TEST_F(JsonOutputTest, WithoutJsonTheOutputIsTheText) {
    const ProcessResult result = cli({"intermediary-generations"});
    // These are the same two numbers that the JSON listing gives as its latest and its stable
    // entry.
    EXPECT_EQ(result.out, "Latest Generation: 3\nStable Generation: 2\n");
}

TEST_F(JsonOutputTest, HostileTextsFromTheServiceStayValidJson) {
    // A quote, a backslash, an escape sequence and a line break in a version id, and a
    // right-to-left override in a loader version: the JSON library escapes them, the document stays
    // one line.
    const std::string id = "1.8.9\"}\\\x1b[2J\n\u202e";
    const std::string loader = "0.1\"\r\x07";
    // Starts from the fixture's own manifest and replaces just its versions, so the other fields
    // stay as the program normally gets them.
    Json manifest = Json::parse(read_file(FixtureService::default_data_root() / "http" /
                                          "mc-versions" / "version_manifest.json"));
    manifest["versions"] = Json::array({{{"id", id},
                                         {"type", "release"},
                                         {"url", m_service.base_url() + "/x.json"},
                                         {"time", "2015-12-03T09:24:44+00:00"},
                                         {"releaseTime", "2015-12-03T09:24:44+00:00"},
                                         {"details", m_service.base_url() + "/d.json"}}});
    // The replaced answers must be in place before the program runs, since each run fetches from
    // the service anew.
    m_service.serve("/mc-versions/version_manifest.json", manifest.dump());
    // Serves the same id as the manifest, so that both lists speak of one version.
    m_service.serve(
        "/v3/versions/intermediary",
        Json::array({{{"maven", "a:b:" + id}, {"version", id}, {"stable", true}}}).dump());
    m_service.serve("/v3/versions/fabric-loader", Json::array({{{"separator", "."},
                                                                {"build", 1},
                                                                {"maven", "a:b:" + loader},
                                                                {"version", loader},
                                                                {"stable", true}}})
                                                      .dump());

    const Json versions = document({"game-versions", "--json"});
    ASSERT_EQ(versions.size(), 1U);
    // The parsed value equals the served text, so escaping changed how it is written and lost
    // nothing. document() has already checked that the line break in it did not split the output.
    EXPECT_EQ(versions[0]["id"], id);
    const Json loaders = document({"loader-versions", "--json"});
    ASSERT_EQ(loaders.size(), 1U);
    EXPECT_EQ(loaders[0]["version"], loader);

    // The error names the typed text, shown as the error line shows it: escaped, one line.
    const Json error =
        document({"client", "-m", "x\"\x1b", "-d", launcher_dir().string(), "--json"}, 1);
    // The escape character has become the four visible characters \x1b, while the quote stays as
    // typed. The JSON layer escapes the quote and the backslash once more, and parsing has taken
    // that layer off again.
    EXPECT_EQ(error["error"]["message"],
              "Could not find Minecraft version x\"\\x1b among supported versions!");
}

}  // namespace
}  // namespace pellaro::testing
