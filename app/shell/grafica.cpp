#include "app/shell/grafica.h"

#include <string_view>

void imposta_accelerazione(WebKitSettings* impostazioni) {
  const char* scelta = g_getenv("ORVANA_ACCELERAZIONE");
  if (scelta && std::string_view(scelta) == "0") {
    webkit_settings_set_hardware_acceleration_policy(impostazioni, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
}
