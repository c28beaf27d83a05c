#pragma once

class FFRouteRegistry;

// The kiosk's scan pages and the student's check-in profile.
void registerCheckinRoutes(FFRouteRegistry &registry);
