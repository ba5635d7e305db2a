// The browser engine a test file runs in, named by GAIKAKU_ENGINE:
// chromium (the default), firefox or webkit. Each driver gives the same
// small page interface, so that a test is written once for all three.
export const kEngines = ['chromium', 'firefox', 'webkit'];

export const engineName = () => process.env.GAIKAKU_ENGINE || 'chromium';

// The driver module: its capabilities, known before it starts a browser,
// and launch().
export async function engineDriver(name = engineName()) {
  if (!kEngines.includes(name)) throw new Error(`GAIKAKU_ENGINE=${name}: not one of ${kEngines.join(', ')}`);
  return import(`./${name}.mjs`);
}

export async function launchEngine(name = engineName()) {
  return (await engineDriver(name)).launch();
}
