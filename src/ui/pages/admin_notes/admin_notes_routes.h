#pragma once

class FFRouteRegistry;

// Cross training, the appointment list and the session and student notes.
void registerAdminNotesRoutes(FFRouteRegistry &registry);
