#pragma once

class FFRouteRegistry;

// The staff's session list and a session's register.
void registerAdminRoutes(FFRouteRegistry &registry);
