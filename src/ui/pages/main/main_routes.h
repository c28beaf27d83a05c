#pragma once

class FFRouteRegistry;

// The first route (splash, then sign-in), the sign-in, wait, home and
// school-choice pages.
void registerMainRoutes(FFRouteRegistry &registry);
