// The browser page's program: the lesson on the runtime, drawn into the
// page's canvas, from the page's start to the end the student chooses; the
// page then says how to start again, and はじめから starts a new run in this
// same program. A picture opened on the page starts the lesson again and
// types the keys it carries; a reload types the keys of the run it showed.

#include <exception>

#include "hosts/web/web_host.h"
#include "lesson/lesson.h"
#include "picture/bitmap.h"
#include "picture/geometry.h"
#include "screen/runtime.h"

int main() {
  static web::WebHost host;
  host.ResumeKeptRun();
  // A run ends with the program or a fault (the page then waits for a new
  // run or a picture to be opened) or when a picture is opened, whose keys
  // the next run types.
  for (;;) {
    screen::Runtime runtime(host);
    lesson::Lesson lesson(runtime);
    host.ShowStarted(runtime);
    try {
      if (runtime.Run([&] { lesson.RunLesson(); }) == screen::Ending::kStopped) continue;
      host.ShowEnded();
    } catch (const std::exception& fault) {
      host.ShowFault(fault.what());
    }
    host.WaitAfterEnd([&] {
      picture::Bitmap picture(picture::kScreenWidth, picture::kScreenHeight);
      runtime.Compose(picture);
      host.TakePicture(picture, runtime.typed());
    });
  }
}
