// The window's work off its thread, against the fixture service: what reaches the window, in
// which order.
#include "ui/gui/background.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "net/endpoints.hpp"
#include "support/fixture_service.hpp"
#include "support/temp_dir.hpp"
#include "util/utf8.hpp"

namespace pellaro::gui {
namespace {

namespace fs = std::filesystem;

// The events are pushed by the running job and read by the test, so the mutex guards the vector
// and the condition variable tells the waiting test that something came. A test starts a job with
// collect(), waits with wait_for_end(), and calls forget() before starting another job on the same
// fixture.
class BackgroundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The endpoints are shared by the whole process, so the old ones are kept here and put
        // back in TearDown(). Without that, later tests would go on asking this test's service
        // after it is gone.
        m_saved = net::endpoints();
        net::testing::override_endpoints(m_service.endpoints());
    }
    void TearDown() override { net::testing::override_endpoints(m_saved); }

    Notify collect() {
        // The callback holds a plain `this`, so the fixture must outlive the job. A test therefore
        // waits for the closing event before it returns.
        return [this](WorkEvent event) {
            std::lock_guard lock(m_mutex);
            m_events.push_back(std::move(event));
            // Notified with the lock still held: the waiting test cannot leave its wait, and so
            // cannot tear the fixture down, while the condition variable is still in use here.
            m_arrived.notify_all();
        };
    }

    // Forgets the events so far, before the next job.
    void forget() {
        // Needed between jobs, since the closing event of the last job would otherwise still be at
        // the back and wait_for_end() would return at once with the old events.
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }

    // The events up to and including the first that is not a progress update.
    std::vector<WorkEvent> wait_for_end() {
        std::unique_lock lock(m_mutex);
        // The condition is checked before the first sleep, so a job that ended before this call is
        // not missed. The minute is a bound for a job that hangs: the expectation then fails, and
        // whatever has arrived so far is returned.
        const bool ended = m_arrived.wait_for(lock, std::chrono::seconds(60), [this] {
            return !m_events.empty() && !std::holds_alternative<ProgressUpdate>(m_events.back());
        });
        EXPECT_TRUE(ended);
        return m_events;
    }

    testing::FixtureService m_service;
    testing::TempDir m_temp;

  private:
    net::Endpoints m_saved;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<WorkEvent> m_events;
};

TEST_F(BackgroundTest, LoadingAsksWhatTheListingsAsk) {
    start_loading(std::nullopt, "", collect());
    auto events = wait_for_end();
    // Loading reports no progress, so its result is the one event.
    ASSERT_EQ(events.size(), 1U);
    const auto& offer = std::get<Result<Offer>>(events.front());
    ASSERT_TRUE(offer) << offer.error().message();
    EXPECT_FALSE(offer->minecraft.versions.empty());
    // The lists are kept by loader, so two entries mean that Fabric and Quilt both arrived.
    EXPECT_EQ(offer->loader_versions.size(), 2U);
    EXPECT_GE(offer->generations.latest, offer->generations.stable);
    // Made side by side: in any order.
    auto requests = m_service.requests();
    std::sort(requests.begin(), requests.end());
    EXPECT_EQ(requests, (std::vector<std::string>{
                            "/mc-versions/version_manifest.json", "/v3/versions/fabric-loader",
                            "/v3/versions/intermediary", "/v3/versions/intermediary_generations",
                            "/v3/versions/quilt-loader"}));
}

TEST_F(BackgroundTest, LoadingAsksForEveryListAtOnce) {
    // No answer goes out before all five lists are asked for: asked one after the other, the
    // first answer would wait the whole time for requests that never come. Independent of how
    // loaded the machine is, as a limit on the time between the requests is not.
    m_service.hold_answers(5, std::chrono::seconds(5));
    start_loading(std::nullopt, "", collect());
    auto events = wait_for_end();
    ASSERT_EQ(events.size(), 1U);
    ASSERT_TRUE(std::get<Result<Offer>>(events.front()));
    EXPECT_EQ(m_service.requests().size(), 5U);
    // Five requests would also be counted if they were made one by one. That no answer had to go
    // out early is what shows they were open together.
    EXPECT_EQ(m_service.answered_early(), 0U);
}

TEST_F(BackgroundTest, TheFirstFailureInTheListsOrderIsReported) {
    // Two lists fail; whichever ends first, the manifest's failure (the manifest comes before
    // the loader lists) is the one reported.
    m_service.fault("/v3/versions/fabric-loader", testing::Fault::error_status);
    m_service.fault("/mc-versions/version_manifest.json", testing::Fault::error_status);
    start_loading(std::nullopt, "", collect());
    auto events = wait_for_end();
    ASSERT_EQ(events.size(), 1U);
    const auto& offer = std::get<Result<Offer>>(events.front());
    ASSERT_FALSE(offer);
    // The failing request's path is part of the message, which is how the test tells which of the
    // two failures was reported.
    EXPECT_NE(offer.error().message().find("/mc-versions/version_manifest.json"), std::string::npos)
        << offer.error().message();
}

TEST_F(BackgroundTest, AServiceThatIsDownFailsTheLoading) {
    // Stopped before the job starts, so the requests fail to connect rather than getting an error
    // answer.
    m_service.stop();
    start_loading(std::nullopt, "", collect());
    auto events = wait_for_end();
    ASSERT_EQ(events.size(), 1U);
    const auto& offer = std::get<Result<Offer>>(events.front());
    ASSERT_FALSE(offer);
    EXPECT_NE(offer.error().message().find("127.0.0.1"), std::string::npos)
        << offer.error().message();
}

TEST_F(BackgroundTest, EveryProgressUpdateArrivesBeforeTheEnd) {
    ui::InstallRequest request;
    request.kind = ui::InstallKind::mmc;
    request.game_version = "1.8.9";
    request.dir = m_temp.path();
    start_install(request, collect());
    auto events = wait_for_end();
    // One progress update and the result at the least, which also makes the index `size() - 2`
    // below valid.
    ASSERT_GE(events.size(), 2U);
    const auto& result = std::get<Result<actions::InstallationResult>>(events.back());
    ASSERT_TRUE(result) << result.error().message();
    // The result is the last event, so the update just before it is the final one: with five
    // events the result is at index 4 and this is index 3.
    const auto& last = std::get<ProgressUpdate>(events[events.size() - 2]);
    EXPECT_EQ(last.fraction, 1.0F);
    EXPECT_EQ(last.text, "Done!");
}

TEST_F(BackgroundTest, AFailedInstallEndsWithItsError) {
    ui::InstallRequest request;
    // A version the service does not list is refused before the first progress update, hence the
    // single event expected below.
    request.game_version = "9.9";
    request.dir = m_temp.path();
    start_install(request, collect());
    auto events = wait_for_end();
    ASSERT_EQ(events.size(), 1U);
    const auto& result = std::get<Result<actions::InstallationResult>>(events.back());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(),
              "Could not find Minecraft version 9.9 among supported versions!");
}

TEST_F(BackgroundTest, AServerFolderIsLookedAtUpdatedAndRemoved) {
    ui::InstallRequest request;
    request.kind = ui::InstallKind::server;
    request.game_version = "1.8.9";
    // One behind the newest stable loader, so that the update further down has something to do.
    request.loader_version = "0.16.4";
    request.dir = m_temp.path() / "server";
    request.server.download_minecraft = actions::DownloadMinecraft::yes;
    start_install(request, collect());
    // Copied, not bound by reference: the vector that wait_for_end() returns is gone at the end of
    // this statement.
    const auto installed = std::get<Result<actions::InstallationResult>>(wait_for_end().back());
    ASSERT_TRUE(installed) << installed.error().message();
    const std::string dir = util::path_text(request.dir);

    forget();
    // The ticket is any number the caller likes. It comes back unchanged with the look, so that
    // the window can tell which question is being answered.
    start_looking(dir, 7, collect());
    auto events = wait_for_end();
    ASSERT_EQ(events.size(), 1U);
    const auto& look = std::get<FolderLook>(events.front());
    EXPECT_EQ(look.dir, dir);
    EXPECT_EQ(look.ticket, 7U);
    ASSERT_TRUE(look.status && look.status->server);
    EXPECT_EQ(look.status->server->install.loader_version, "0.16.4");
    EXPECT_EQ(look.status->server->update.target, "0.16.5");
    ASSERT_TRUE(look.removal && look.removal->server);
    EXPECT_FALSE(look.removal->nothing_to_remove());

    forget();
    start_update(dir, collect());
    // Assigning here replaces the events that `look` refers into, so `look` must not be used from
    // this point on.
    events = wait_for_end();
    const auto& updated = std::get<Result<ui::FolderUpdate>>(events.back());
    ASSERT_TRUE(updated) << updated.error().message();
    ASSERT_EQ(updated->installs.size(), 1U);
    EXPECT_EQ(updated->installs.front().to, "0.16.5");
    EXPECT_TRUE(updated->installs.front().updated());
    EXPECT_GE(events.size(), 2U);  // progress came first

    forget();
    start_removal(dir, collect());
    events = wait_for_end();
    ASSERT_EQ(events.size(), 1U);
    const auto& removed = std::get<Result<ui::FolderRemoval>>(events.front());
    ASSERT_TRUE(removed) << removed.error().message();
    EXPECT_EQ(removed->confirmed, ui::Confirmed::yes);
    EXPECT_FALSE(fs::exists(request.dir / "fabric-server-launch.jar"));
    // The window never takes the server's own jar.
    EXPECT_TRUE(fs::exists(request.dir / "server.jar"));
}

TEST_F(BackgroundTest, AFolderThatIsNotThereHoldsNothing) {
    // The folder is never created. The look still arrives as a normal event, with both of its
    // parts empty, and costs no request to the service.
    start_looking(util::path_text(m_temp.path() / "not-yet"), 1, collect());
    auto events = wait_for_end();
    ASSERT_EQ(events.size(), 1U);
    const auto& look = std::get<FolderLook>(events.front());
    EXPECT_FALSE(look.status);
    EXPECT_FALSE(look.removal);
    EXPECT_TRUE(m_service.requests().empty());
}

}  // namespace
}  // namespace pellaro::gui
