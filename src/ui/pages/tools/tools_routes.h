#pragma once

class FFRouteRegistry;

// The messaging mock-ups, the sync page and the diagnostic and developer tools.
void registerToolsRoutes(FFRouteRegistry &registry);
