#pragma once

class FFRouteRegistry;

// A person's and a prospect's record.
void registerPeopleRoutes(FFRouteRegistry &registry);
