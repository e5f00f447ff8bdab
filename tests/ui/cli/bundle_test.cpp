// Installs without network: a bundle made against the fixture service, the service stopped, and
// the same install made from the bundle; a bundle that was changed is refused before anything is
// written.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_output.hpp"
#include "support/fixture_service.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_files.hpp"
#include "util/crypto.hpp"

namespace pellaro::testing {
namespace {

namespace fs = std::filesystem;

// A launch jar's entries with its Class-Path as a set (downloads end in any order); a registry
// without its times; a path written into a file with the folder it was written in replaced.
std::string comparable_text(const fs::path& file, const fs::path& root) {
    std::string text;
    if (file.filename().string().ends_with("-launch.jar")) {
        for (const ZipEntryInfo& entry : read_zip(file)) {
            std::string data = entry.data;
            // A manifest wraps long lines with a line break and a space, in the middle of a word
            // if need be. Removing the three bytes joins the word again: "as\r\n m.jar" becomes
            // "asm.jar". Without this, the same jars in another order would break at other places
            // and give other words.
            for (std::size_t at; (at = data.find("\r\n ")) != std::string::npos;) {
                data.erase(at, 3);
            }
            std::istringstream words(data);
            std::vector<std::string> sorted{std::istream_iterator<std::string>(words), {}};
            // Sorting the words hides their order: "Class-Path: b.jar a.jar" and "Class-Path:
            // a.jar b.jar" both become "Class-Path: a.jar b.jar". A missing or additional word
            // still shows.
            std::sort(sorted.begin(), sorted.end());
            text += entry.name;
            for (const auto& word : sorted) {
                text += " " + word;
            }
        }
        return text;
    }
    text = read_file(file);
    static const std::regex time(R"re("(created|lastUsed)" *: *"[^"]*")re");
    // The name of the field is kept and only its value is lost, so a registry that lacks "created"
    // still differs from one that has it.
    text = std::regex_replace(text, time, "\"$1\":\"<time>\"");
    // As written, and as JSON writes it (a Windows path's backslashes doubled).
    std::string escaped;
    for (char c : root.string()) {
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    for (const std::string& form : {escaped, root.string()}) {
        // Each pass replaces one occurrence and searches again from the start. The root must not
        // be empty: an empty string is found at every position, and the loop would not end.
        for (std::size_t at; (at = text.find(form)) != std::string::npos;) {
            text.replace(at, form.size(), "<root>");
        }
    }
    return text;
}

// Maps each path below the root to its comparable text. Comparing two such maps checks the set of
// paths and the contents at once, and a directory has an entry of its own, so one that is empty
// counts as well.
std::map<std::string, std::string> installed_files(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).generic_string();
        files[name] = entry.is_directory() ? "<dir>" : comparable_text(entry.path(), root);
    }
    return files;
}

// One kind of install: the arguments that ask for it, and whether its target folder must hold a
// launcher registry before the run.
struct BundledInstall {
    const char* name;
    std::vector<std::string> install;  // without -d
    bool needs_registry;
};

// Tests pick rows by index (0 for the client, 2 for the server), so a new row belongs at the end.
const BundledInstall k_bundled_installs[] = {
    {"client", {"client", "-m", "1.8.9"}, true},
    {"instance", {"mmc", "-m", "1.14.4", "--loader-type", "quilt", "-z", "false"}, false},
    {"server", {"server", "-m", "1.8.9", "--download-minecraft"}, false},
};

// Each test gets its own service and temporary folder. The usual order is to make a bundle while
// the service runs, stop the service, and then run from the bundle.
class Bundle : public ::testing::Test {
  protected:
    // Takes the arguments by value, so that the shared table keeps its rows unchanged.
    std::vector<std::string> with(std::vector<std::string> args,
                                  std::initializer_list<std::string> more) const {
        args.insert(args.end(), more);
        return args;
    }
    ProcessResult run(const std::vector<std::string>& args) const {
        return run_cli(args, m_service->base_url());
    }
    // Only a kind that needs the registry finds its folder made; for the others this just names a
    // path, and the install has to create it.
    fs::path folder(const BundledInstall& kind, const std::string& name) const {
        const fs::path dir = m_temp.path() / (std::string(kind.name) + "-" + name);
        if (kind.needs_registry) {
            fs::create_directories(dir);
            write_file(dir / "launcher_profiles.json", R"({"profiles":{}})");
        }
        return dir;
    }
    // A bundle for the kind, made while the service runs.
    fs::path made(const BundledInstall& kind) const {
        // The name depends on the kind alone, so a second call for the same kind writes to the
        // same path.
        const fs::path file = m_temp.path() / (std::string(kind.name) + ".bundle");
        const ProcessResult result =
            run(with(kind.install,
                     {"-d", (m_temp.path() / "unused").string(), "--make-bundle", file.string()}));
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
        // with a result does not allow.
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_FALSE(fs::exists(m_temp.path() / "unused")) << "a bundle installs nothing";
        return file;
    }

    // Held by pointer so that a test can put a fresh service in place of a stopped one.
    std::unique_ptr<FixtureService> m_service = std::make_unique<FixtureService>();
    TempDir m_temp;
};

TEST_F(Bundle, AnInstallFromABundleWritesWhatTheOnlineInstallWrites) {
    for (const BundledInstall& kind : k_bundled_installs) {
        SCOPED_TRACE(kind.name);
        const fs::path bundle = made(kind);
        const fs::path online = folder(kind, "online");
        ASSERT_EQ(run(with(kind.install, {"-d", online.string()})).status, 0);

        // Made twice from the same answers: the same bytes.
        const std::string first = read_file(bundle);
        // Removed so that the comparison below cannot read the first bundle again if the second
        // run writes nothing.
        fs::remove(bundle);
        EXPECT_EQ(read_file(made(kind)), first) << "the bundle differs from one made before";

        // Counted before the stop; the same count after the offline run shows that no request
        // reached the service.
        const auto requests = m_service->requests().size();
        m_service->stop();
        const fs::path offline = folder(kind, "offline");
        const ProcessResult result =
            run(with(kind.install, {"-d", offline.string(), "--bundle", bundle.string()}));
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_NE(result.out.find(k_installed), std::string::npos) << result.out;
        // The folders' names aside, the same files.
        auto expected = installed_files(online);
        EXPECT_EQ(installed_files(offline), expected);
        EXPECT_EQ(m_service->requests().size(), requests);
        // The next kind needs a running service to make its bundle and its online install.
        m_service = std::make_unique<FixtureService>();
    }
}

TEST_F(Bundle, ListingsReadTheBundle) {
    // A bundle made for a client install has to answer the listing as well, with the same output
    // as the service gave.
    const fs::path bundle = made(k_bundled_installs[0]);
    const ProcessResult online = run({"loader-versions", "--show-betas"});
    m_service->stop();
    const ProcessResult offline =
        run({"loader-versions", "--show-betas", "--bundle", bundle.string()});
    EXPECT_EQ(offline.status, 0) << offline.out;
    EXPECT_EQ(offline.out, online.out);
}

TEST_F(Bundle, AGameVersionItWasNotMadeForFailsNamingWhatItWasMadeFor) {
    const fs::path bundle = made(k_bundled_installs[2]);
    m_service->stop();
    const fs::path dir = m_temp.path() / "srv";
    const ProcessResult result =
        run({"server", "-m", "1.14.4", "-d", dir.string(), "--bundle", bundle.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("holds no answer for "), std::string::npos) << result.out;
    // The text spells out the loader type and version, which the command that made the bundle left
    // to their defaults.
    EXPECT_NE(result.out.find("it was made for server -m 1.8.9 --loader-type fabric "
                              "--loader-version latest"),
              std::string::npos)
        << result.out;
    EXPECT_FALSE(fs::exists(dir / "fabric-server-launch.jar"));
}

// The bundle's entries, each as read back.
std::vector<ZipInput> bundle_entries(const fs::path& bundle) {
    // Keeps the order of read_zip, on which the tests rely: they take entry 1 as a body and the
    // last entry as the index.
    std::vector<ZipInput> inputs;
    for (const ZipEntryInfo& entry : read_zip(bundle)) {
        inputs.push_back({entry.name, entry.data});
    }
    return inputs;
}

TEST_F(Bundle, AChangedBundleIsRefusedBeforeAnythingIsWritten) {
    const fs::path bundle = made(k_bundled_installs[2]);
    const auto entries = bundle_entries(bundle);
    // With only two entries, entry 1 would be the index and not a body.
    ASSERT_GT(entries.size(), 2U);
    struct Case {
        const char* name;
        std::vector<ZipInput> entries;
        std::string message;
    };
    auto changed = entries;
    // One byte more than the index states, so the size gives it away; the expected message names
    // the new size.
    changed[1].data += "x";
    auto resized = entries;
    // The length stays as the index has it, so only the digest can tell the difference.
    resized[1].data = std::string(resized[1].data.size(), 'x');
    auto removed = entries;
    // The index still names the body that is gone.
    removed.erase(removed.begin() + 1);
    auto outside = entries;
    // Here the index is untouched: the added entry is one it does not know.
    outside.push_back({"../outside.jar", "x"});
    // An index that claims more than any install holds: refused before a body is inflated.
    auto huge = entries;
    auto claimed = nlohmann::json::parse(huge.back().data);
    // 2^40 bytes is 1 TiB, claimed in the index alone; the body itself stays small.
    claimed["answers"][0]["size"] = std::uint64_t{1} << 40;
    huge.back().data = claimed.dump();
    const Case cases[] = {
        {"a body changed", changed, "is " + std::to_string(entries[1].data.size() + 1) + " bytes"},
        {"a body changed, same size", resized, "does not match its SHA-256"},
        {"a body removed", removed, "has no entry " + entries[1].name},
        {"a path out of its folder", outside, "holds an entry that no bundle has: ../outside.jar"},
        {"a size beyond any install", huge, "its answers add up to more than"},
        {"not a zip", {}, "not a zip file"},
    };
    // With the service gone, no case can pass by fetching its answers from the network.
    m_service->stop();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = m_temp.path() / "damaged.bundle";
        // An empty list marks the case whose file is plain text instead of an archive.
        if (c.entries.empty()) {
            write_file(file, "not a zip");
        } else {
            write_zip(file, c.entries);
        }
        const fs::path dir = m_temp.path() / "srv";
        const ProcessResult result =
            run({"server", "-m", "1.8.9", "-d", dir.string(), "--bundle", file.string()});
        EXPECT_EQ(result.status, 1);
        // Every case shares this opening, which names the bundle; the reason that follows is the
        // case's own.
        EXPECT_TRUE(result.out.starts_with(std::string(k_error) + "The bundle " + file.string() +
                                           " cannot be used: "))
            << result.out;
        EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
        // All cases use the same folder, so one that wrote into it would make the later ones fail
        // here too.
        EXPECT_FALSE(fs::exists(dir));
    }
}

TEST_F(Bundle, AnAnswerLargerThanTheNetworksLimitIsRefusedAsFromTheNetwork) {
    // The manifest in a bundle 65 MiB long: JSON is held to 64 MiB from the network, and from a
    // bundle too.
    const fs::path bundle = made(k_bundled_installs[2]);
    const auto entries = bundle_entries(bundle);
    // Spaces, 68,157,440 of them: 1 MiB over the limit.
    const std::string big(65 * 1024 * 1024, ' ');
    // The manifest's answer, the install's first request, gets the large text; the rest stay.
    ASSERT_EQ(entries.back().name, "pellaro-bundle.json");  // entries are sorted
    auto index = nlohmann::json::parse(entries.back().data);
    // The index gets the true size and digest of the large text, so that neither of those checks
    // refuses the bundle first and the limit is what is tested.
    const std::string sha = util::digest_hex(util::DigestKind::sha256, big);
    int changed = 0;
    for (auto& answer : index["answers"]) {
        if (answer["url"].get<std::string>().ends_with("/version_manifest.json")) {
            answer["size"] = big.size();
            answer["sha256"] = sha;
            ++changed;
        }
    }
    // Were no answer rewritten, the run would never meet the large text.
    ASSERT_EQ(changed, 1);
    // Leaves out the last entry, the old index; the new one is added after the large body, which
    // is stored under its digest as its name.
    std::vector<ZipInput> rewritten(entries.begin(), entries.end() - 1);
    rewritten.push_back({"bodies/" + sha, big});
    rewritten.push_back({"pellaro-bundle.json", index.dump()});
    write_zip(bundle, rewritten);
    m_service->stop();
    const ProcessResult result =
        run({"server", "-m", "1.8.9", "-d", (m_temp.path() / "srv").string(), "--bundle",
             bundle.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("larger than the limit"), std::string::npos) << result.out;
    EXPECT_FALSE(fs::exists(m_temp.path() / "srv"));
}

TEST_F(Bundle, MakingOneIsRefusedWithRunAndWithJson) {
    const fs::path file = m_temp.path() / "x.bundle";
    // The third command both makes a bundle and reads one, which is refused in the same way.
    for (const auto& args :
         {std::vector<std::string>{"server", "-m", "1.8.9", "--make-bundle", file.string(), "run"},
          std::vector<std::string>{"client", "-m", "1.8.9", "--make-bundle", file.string(),
                                   "--json"},
          std::vector<std::string>{"client", "-m", "1.8.9", "--make-bundle", file.string(),
                                   "--bundle", file.string()}}) {
        const ProcessResult result = run(args);
        // Status 2 sets a refused command line apart from the status 1 of an install that fails.
        EXPECT_EQ(result.status, 2) << result.out << result.err;
        EXPECT_FALSE(fs::exists(file));
    }
    // The refusal comes before the first request, not after the downloads.
    EXPECT_TRUE(m_service->requests().empty());
}

}  // namespace
}  // namespace pellaro::testing
