#include "ui/pages/main/main_routes.h"

#include "ui/pages/main/home_widget.h"
#include "ui/pages/main/initial_page.h"
#include "ui/pages/main/login_widget.h"
#include "ui/pages/main/school_select_widget.h"
#include "ui/pages/main/wait_widget.h"
#include "ui/tessel/nav/route_registry.h"

void registerMainRoutes(FFRouteRegistry &registry)
{
    const FFPageBuilder login = [](const FFParameters &) -> QWidget * { return new LoginWidget; };
    registry.addFirst(QStringLiteral("_initialize"),
        [login](const FFParameters &p) -> QWidget * { return new InitialPage(login, p); });
    registry.add<LoginWidget>(QStringLiteral("Login"), FFBack::refused);
    // Made ahead at the end of the first download, so that its making and its first frame fall in turns of their own.
    registry.addMadeAhead<HomeWidget>(QStringLiteral("Home"), FFBack::refused);
    registry.add<WaitWidget>(QStringLiteral("Wait"));
    registry.add<SchoolSelectWidget>(QStringLiteral("SchoolSelect"));
}
