#pragma once

class FFRouteRegistry;

// The new-person form.
void registerPeopleNewRoutes(FFRouteRegistry &registry);
