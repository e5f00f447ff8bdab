#include "ui/gui/offer.hpp"

#include <future>

#include "net/generations.hpp"

namespace pellaro::gui {
namespace {

template <typename Fetch>
auto started(Fetch fetch) {
    return std::async(std::launch::async, std::move(fetch));
}

}  // namespace

Result<Offer> load_offer(net::Generation generation) {
    // No list depends on another: all five requests go out at once, and the shared client runs
    // their transfers side by side, so a player far from the services waits about one round trip
    // instead of one per list.
    auto generations = started([] { return net::fetch_intermediary_generations(); });
    auto manifest = started([generation] { return net::fetch_version_manifest(generation); });
    auto intermediaries =
        started([generation] { return net::fetch_intermediary_versions(generation); });
    auto fabric = started([generation] {
        return net::fetch_loader_versions_type(generation, net::LoaderType::fabric);
    });
    auto quilt = started([generation] {
        return net::fetch_loader_versions_type(generation, net::LoaderType::quilt);
    });
    // Taken in a fixed order, so that the failure reported does not depend on which ended first.
    // A return here still waits for the transfers that run (a future's end does).
    Offer offer;
    TRY_ASSIGN(offer.generations, generations.get());
    TRY_ASSIGN(auto versions, manifest.get());
    TRY_ASSIGN(auto mapped, intermediaries.get());
    offer.minecraft = ui::supported_versions(std::move(versions), std::move(mapped));
    TRY_ASSIGN(offer.loader_versions[net::LoaderType::fabric], fabric.get());
    TRY_ASSIGN(offer.loader_versions[net::LoaderType::quilt], quilt.get());
    return offer;
}

}  // namespace pellaro::gui
