// The installer window's first screen without its window: from the program's start until the
// lists it shows have arrived, through the same loading the window starts (start_loading).
// Prints the milliseconds, or the error. Origins from PELLARO_TEST_ORIGIN (bench/first_screen.sh).
#include <chrono>
#include <cstdio>
#include <future>

#include "ui/gui/background.hpp"

int main() {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    std::promise<pellaro::Result<pellaro::gui::Offer>> loaded;
    pellaro::gui::start_loading(std::nullopt, "", [&loaded](pellaro::gui::WorkEvent event) {
        loaded.set_value(std::get<pellaro::Result<pellaro::gui::Offer>>(std::move(event)));
    });
    const auto offer = loaded.get_future().get();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    if (!offer || offer->minecraft.versions.empty()) {
        std::fprintf(stderr, "first screen: %s\n",
                     offer ? "no game versions" : offer.error().message().c_str());
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(elapsed));
    return 0;
}
