#include "actions/client/profiles.hpp"

#include <date/date.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <nlohmann/json.hpp>
#include <regex>

#include "resources.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::actions::client {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using testing::read_file;
using testing::TempDir;

constexpr std::string_view k_store_file = "launcher_profiles_microsoft_store.json";
constexpr std::string_view k_plain_file = "launcher_profiles.json";
constexpr std::string_view k_key = "Pellaro Gen2 Fabric 1.8.9";
constexpr std::string_view k_profile_id = "fabric-loader-0.16.5-1.8.9";

class RegistryTest : public ::testing::Test {
  protected:
    RegistryTest() { m_version.id = "1.8.9"; }

    fs::path put(std::string_view name, std::string_view contents) {
        testing::write_file(m_dir / name, contents);
        return m_dir / name;
    }

    Status update(std::string_view profile_id = k_profile_id,
                  net::LoaderType loader = net::LoaderType::fabric, std::uint32_t gen = 2) {
        return update_profiles(m_dir.path(), profile_id, m_version, loader, gen);
    }

    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir m_dir;
    net::MinecraftVersion m_version;
};

TEST_F(RegistryTest, NewEntryHasSixKeysInOrder) {
    const fs::path file = put(k_plain_file, "{\n  \"profiles\" : {},\n  \"version\" : 3\n}\n");
    ASSERT_TRUE(update());

    const std::string text = read_file(file);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    const Json document = Json::parse(text);
    EXPECT_EQ(text, document.dump());
    ASSERT_EQ(document["profiles"].size(), 1U);
    const Json& entry = document["profiles"][std::string(k_key)];
    std::vector<std::string> keys;
    for (const auto& [key, value] : entry.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "type", "created", "lastUsed", "icon",
                                              "lastVersionId"}));
    EXPECT_EQ(entry["name"], k_key);
    EXPECT_EQ(entry["type"], "custom");
    EXPECT_EQ(entry["icon"], get_icon_string());
    EXPECT_EQ(entry["lastVersionId"], k_profile_id);
    const std::regex rfc3339(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.(\d{3}|\d{6}|\d{9}))?Z)");
    for (const char* key : {"created", "lastUsed"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(std::regex_match(entry[key].get<std::string>(), rfc3339)) << entry[key];
    }
    EXPECT_EQ(document["version"], 3);
}

TEST_F(RegistryTest, ProfileNameNamesGenerationLoaderAndVersion) {
    const fs::path file = put(k_plain_file, R"({"profiles":{}})");
    m_version.id = "1.2.5";
    ASSERT_TRUE(update("quilt-loader-0.26.0-1.2.5", net::LoaderType::quilt, 17));
    const Json document = Json::parse(read_file(file));
    ASSERT_TRUE(document["profiles"].contains("Pellaro Gen17 Quilt 1.2.5"));
    EXPECT_EQ(document["profiles"]["Pellaro Gen17 Quilt 1.2.5"]["name"],
              "Pellaro Gen17 Quilt 1.2.5");
}

TEST_F(RegistryTest, ExistingEntryOnlyGetsItsVersion) {
    const std::string before =
        R"({"clientToken":"abc","profiles":{"other":{"name":"x","lastVersionId":"1.20"},)"
        R"("Pellaro Gen2 Fabric 1.8.9":{"name":"Mine","type":"custom","created":"2020-01-01T00:00:00Z",)"
        R"("lastUsed":"2021-01-01T00:00:00.5Z","icon":"Furnace","lastVersionId":"old","javaArgs":"-Xmx4G"},)"
        R"("last":{}},"settings":{"a":[1,2.5,null,true]},"version":3})";
    const fs::path file = put(k_plain_file, before);
    ASSERT_TRUE(update("fabric-loader-0.16.9-1.8.9"));
    std::string want = before;
    want.replace(want.find("\"old\""), 5, "\"fabric-loader-0.16.9-1.8.9\"");
    EXPECT_EQ(read_file(file), want);
}

TEST_F(RegistryTest, ExistingEntryWithoutVersionGetsItLast) {
    const fs::path file =
        put(k_plain_file, R"({"profiles":{"Pellaro Gen2 Fabric 1.8.9":{"name":"n"}}})");
    ASSERT_TRUE(update());
    EXPECT_EQ(read_file(file),
              R"({"profiles":{"Pellaro Gen2 Fabric 1.8.9":{"name":"n","lastVersionId":")" +
                  std::string(k_profile_id) + "\"}}}");
}

TEST_F(RegistryTest, StoreFileIsPreferred) {
    const std::string plain = R"({"profiles":{}, "untouched": true})";
    put(k_plain_file, plain);
    const fs::path store = put(k_store_file, R"({"profiles":{}})");
    ASSERT_TRUE(update());
    EXPECT_EQ(read_file(m_dir / k_plain_file), plain);
    EXPECT_TRUE(Json::parse(read_file(store))["profiles"].contains(std::string(k_key)));
}

TEST_F(RegistryTest, BadRegistriesFailAndStayUntouched) {
    struct Case {
        std::string name;
        std::string contents;
        std::string message;
    };
    const std::string invalid = "Invalid launcher_profiles.json file!";
    const std::vector<Case> cases = {
        {"empty object", "{}", invalid},
        {"array", "[]", invalid},
        {"string", "\"profiles\"", invalid},
        {"profiles array", R"({"profiles":[]})", "\"profiles\" field must be an object"},
        {"profiles null", R"({"profiles":null})", "\"profiles\" field must be an object"},
        {"not json", "{\"profiles\":{}", "Failed to parse launcher_profiles.json json"},
        {"empty file", "", "Failed to parse launcher_profiles.json json"},
        {"not utf-8", "{\"profiles\":{},\"x\":\"\xff\xfe\"}",
         "Failed to read launcher_profiles.json"},
        {"entry not an object", R"({"profiles":{"Pellaro Gen2 Fabric 1.8.9":"x"}})",
         "Cannot update profile of name Pellaro Gen2 Fabric 1.8.9 because it is not an object!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = put(k_store_file, c.contents);
        const Status result = update();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), c.message);
        EXPECT_EQ(read_file(file), c.contents);
        EXPECT_EQ(files(), std::vector<std::string>{std::string(k_store_file)});
    }
}

TEST_F(RegistryTest, MissingOrUnreadableRegistry) {
    const Status missing = update();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "Could not find a launcher_profiles json!");
    EXPECT_TRUE(files().empty());

    fs::create_directory(m_dir / k_plain_file);
    const Status directory = update();
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.error().message(), "Failed to read launcher_profiles.json");
}

TEST_F(RegistryTest, ReplacementKeepsModeAndLeavesNoTemporaryFile) {
    const fs::path file = put(k_plain_file, R"({"profiles":{}})");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(update());
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(files(), std::vector<std::string>{std::string(k_plain_file)});
}

TEST_F(RegistryTest, SymbolicLinkStaysALink) {
    TempDir elsewhere;
    testing::write_file(elsewhere / "real.json", R"({"profiles":{}})");
    fs::create_symlink(elsewhere / "real.json", m_dir / k_plain_file);
    ASSERT_TRUE(update());
    EXPECT_TRUE(fs::is_symlink(m_dir / k_plain_file));
    EXPECT_TRUE(
        Json::parse(read_file(elsewhere / "real.json"))["profiles"].contains(std::string(k_key)));
}

// Lowers the file size limit of the process for its lifetime, so that writes fail as on a full
// disk (also for root, whom permissions do not stop).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

  private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

TEST_F(RegistryTest, FailedWriteKeepsTheOldRegistry) {
    const std::string before = R"({"profiles":{"keep":{"name":"mine"}},"settings":{}})";
    const fs::path file = put(k_plain_file, before);
    Status result;
    {
        FileSizeLimit limit(1024);  // the new entry's icon alone is larger
        result = update();
    }
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message().find("File too large"), std::string::npos)
        << result.error().message();
    EXPECT_EQ(read_file(file), before);
    EXPECT_EQ(files(), std::vector<std::string>{std::string(k_plain_file)});
}

std::string base64_decode_unpadded(std::string text) {
    while (text.size() % 4 != 0) {
        text += '=';
    }
    std::string bytes(text.size() / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    EXPECT_GE(length, 0);
    const auto padding = static_cast<std::size_t>(std::count(text.end() - 2, text.end(), '='));
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

TEST(IconString, DataUrlOfThePngWithoutPadding) {
    const std::string prefix = "data:image/png;base64,";
    const std::string icon = get_icon_string();
    ASSERT_TRUE(icon.starts_with(prefix));
    EXPECT_EQ(icon.find('='), std::string::npos);
    const auto png = resources::bytes("icon/pellaro.png");
    const std::string encoded = icon.substr(prefix.size());
    EXPECT_EQ(encoded.size(), (png.size() * 4 + 2) / 3);
    const std::string decoded = base64_decode_unpadded(encoded);
    ASSERT_EQ(decoded.size(), png.size());
    EXPECT_EQ(std::memcmp(decoded.data(), png.data(), png.size()), 0);
}

TEST(IconString, IconIs512SquareRgb) {
    const auto png = resources::bytes("icon/pellaro.png");
    ASSERT_GT(png.size(), 26U);
    const auto byte = [&](std::size_t i) { return static_cast<unsigned>(png[i]); };
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(png.data()), 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(png.data()) + 12, 4), "IHDR");
    const auto u32 = [&](std::size_t i) {
        return (byte(i) << 24) | (byte(i + 1) << 16) | (byte(i + 2) << 8) | byte(i + 3);
    };
    EXPECT_EQ(u32(16), 512U);
    EXPECT_EQ(u32(20), 512U);
    EXPECT_EQ(byte(24), 8U);  // bit depth
    EXPECT_EQ(byte(25), 2U);  // truecolour, no alpha
}

TEST(UtcTime, FractionOnlyWhenNonZeroWithThreeSixOrNineDigits) {
    using namespace std::chrono;
    const sys_time<nanoseconds> base = date::sys_days(date::year(2024) / 5 / 1) + hours(12);
    struct Case {
        nanoseconds offset;
        std::string_view want;
    };
    const Case cases[] = {
        {nanoseconds(0), "2024-05-01T12:00:00Z"},
        {milliseconds(250), "2024-05-01T12:00:00.250Z"},
        {milliseconds(1), "2024-05-01T12:00:00.001Z"},
        {microseconds(123456), "2024-05-01T12:00:00.123456Z"},
        {microseconds(100001), "2024-05-01T12:00:00.100001Z"},
        {nanoseconds(123456789), "2024-05-01T12:00:00.123456789Z"},
        {nanoseconds(1), "2024-05-01T12:00:00.000000001Z"},
        {hours(12) - nanoseconds(1), "2024-05-01T23:59:59.999999999Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.want));
        EXPECT_EQ(format_utc_time(base + c.offset), c.want);
    }
}

}  // namespace
}  // namespace pellaro::actions::client
