#include "net/ca_bundle.hpp"

namespace pellaro::net {

// Schannel checks servers against Windows' own certificate store: there is no file to look for.
const CaPlaces& known_ca_places() {
    static const CaPlaces places;
    return places;
}

}  // namespace pellaro::net
