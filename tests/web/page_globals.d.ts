// What the functions the tests run inside the page reach there, for the
// type checker: those functions are sent to the browser as their source,
// so the names in them are the page's, not those of the test's module.

// The page's own objects, which its scripts declare with const at the top
// level: names of the page's global scope, not properties of its window.
declare const GaikakuPage: any;
declare const GaikakuClassView: any;

// What the tests and the engines' drivers leave on the page's window
// between one call into the page and the next.
interface Window {
  // engines/common.mjs: the downloads the page started, caught at their
  // <a download> click.
  gaikakuDownloads: { name: string; href: string }[];
  // engines/webkit.mjs: the page's errors, the keys that reached it, which
  // page load these counts belong to, whether the page has been put away,
  // and how its waits looked at it (at a frame, or by a timer without one).
  gaikakuErrors: string[];
  gaikakuKeys: number;
  gaikakuPageId: string;
  gaikakuLeft: boolean;
  gaikakuLooks: { frames: number; timers: number };
  // The class's files, made in the page.
  classFiles: File[];
  // classview.test.mjs: what the page did while the class's files were
  // dropped on it.
  classWatch: any;
  // classroom.test.mjs: the fake audio context and its resumes.
  fakeAudio: any;
  audioResumes: number;
  // screens.test.mjs: the pointer that holds a key of the on-screen keys.
  heldPointer: number;
  // measure.mjs: the pages measured against the lesson's.
  tickWatch: { longest: number; stop: boolean };
  firstShownMs: number;
  drawn: number;
  showCards: (count: number) => void;
}
