#include "actions/client/client.hpp"

namespace pellaro::actions::client {

Status install(const ProgressSender&, const InstallInputs&, const std::filesystem::path&,
               GenerateProfile, IncludePlix) {
    return fail("The client installation is not available yet");
}

}  // namespace pellaro::actions::client
