/*
 * Fills one Offer from three requests in turn and hands it back only when all of them succeed, so
 * no half-filled offer gets out.
 */
#include "ui/gui/offer.hpp"

#include "net/generations.hpp"

namespace pellaro::gui {

Result<Offer> load_offer(net::Generation generation) {
    Offer offer;
    TRY_ASSIGN(offer.generations, net::fetch_intermediary_generations());
    TRY_ASSIGN(offer.minecraft, ui::get_minecraft_information(generation));
    TRY_ASSIGN(offer.loader_versions, net::fetch_loader_versions(generation));
    return offer;
}

}  // namespace pellaro::gui
