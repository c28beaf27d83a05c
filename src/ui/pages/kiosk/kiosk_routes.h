#pragma once

class FFRouteRegistry;

// The kiosk's mode chooser, birth-date pickers, profile choice, location QR
// code and registration results.
void registerKioskRoutes(FFRouteRegistry &registry);
