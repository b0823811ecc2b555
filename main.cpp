#include "ui/alert_box.h"
#include "ui/application.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
    dayvane::ui::Application application(argc, argv);
    // The alert exists before the window that reports through it; it stays hidden until then.
    dayvane::ui::TAlert Alert;
    dayvane::ui::TMainP MainP(Alert);
    MainP.show();
    return application.exec();
}
