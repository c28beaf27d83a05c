#pragma once

class FFRouteRegistry;

// The settings menu and its sound, message-time and about pages.
void registerSettingsRoutes(FFRouteRegistry &registry);
