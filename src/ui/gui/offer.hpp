#pragma once
// What the services offer to choose from when the window opens: the supported game versions,
// both loaders' versions and the intermediary generations. Loaded on a worker thread; a plain
// value afterwards.

#include <map>
#include <vector>

#include "errors.hpp"
#include "net/meta.hpp"
#include "ui/version_selection.hpp"

namespace pellaro::gui {

struct Offer {
    net::IntermediaryGenerations generations;
    ui::MinecraftInformation minecraft;  // of the generation the offer was loaded for
    std::map<net::LoaderType, std::vector<net::LoaderVersion>> loader_versions;
};

// The generations, then the game versions and the loader versions of `generation`, one request
// after the other, as the listing commands make them; the first failure is returned unchanged.
Result<Offer> load_offer(net::Generation generation);

}  // namespace pellaro::gui
