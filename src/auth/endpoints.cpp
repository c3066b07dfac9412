/*
 * Supplies the built-in sign-in endpoints as one constant object, created on the first call and
 * shared by reference afterwards.
 */
#include "auth/endpoints.hpp"

#include "settings/settings.hpp"

namespace lexorin::auth {

const Endpoints& compiled_endpoints() {
  static const Endpoints endpoints{
      .identity_provider = "https://login.lexorin.app",
      .client_id = "LxD3sk7qPz4WmN8aRt2VbY6cHf0JgE5u",
      .web_site = "https://lexorin.app",
      .audience = settings::DEFAULT_API_HOST,
  };
  return endpoints;
}

}  // namespace lexorin::auth
