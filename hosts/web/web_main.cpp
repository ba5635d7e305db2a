// The browser page's program: the lesson on the runtime, drawn into the
// page's canvas. It runs once, from the page's start to the end the student
// chooses; the page then says how to start again.

#include <exception>

#include "hosts/web/web_host.h"
#include "lesson/lesson.h"
#include "screen/runtime.h"

int main() {
  static web::WebHost host;
  try {
    screen::Runtime runtime(host);
    lesson::Lesson lesson(runtime);
    runtime.Run([&] { lesson.RunLesson(); });
    host.ShowEnded();
  } catch (const std::exception& fault) {
    host.ShowFault(fault.what());
  }
  return 0;
}
