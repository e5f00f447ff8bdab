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

// The generations, the game versions and the loader versions of `generation`, the listing
// commands' requests made all at once; blocks until every one has ended. A failure is returned
// unchanged, the first in that order when several fail.
Result<Offer> load_offer(net::Generation generation);

}  // namespace pellaro::gui
