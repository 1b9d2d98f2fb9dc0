export { serveDist, resolveAsset, CONTENT_SECURITY_POLICY } from './server.js';
export { launchChromium, openSession, CHROMIUM_PATH, CHROMIUM_ARGS } from './browser.js';
export { installBridge } from './bridge.js';
export { startDriver } from './driver.js';
export { pageTestGlobalSetup } from './dist.js';
