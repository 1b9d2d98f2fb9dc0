import { render } from 'preact';
import { App } from './App';
import { installErrorBanner } from './errorBanner';
import { installPickAlarm } from './page/alarm';
import { installPageScript } from './page/pageScript';
import { installRenderPacing } from './page/renderPacing';
import { installRoadCanvas } from './page/roadCanvas';
import { installStyleScope } from './page/scope';

installErrorBanner(document, window);
installPickAlarm(window);
installRoadCanvas(window);
// Without the page interface the page script stops at once; the board's
// registration then fails and the error banner shows.
try {
  installPageScript(window);
} catch (error) {
  setTimeout(() => {
    throw error;
  });
}
installStyleScope();
installRenderPacing(window);
const root = document.getElementById('app')!;
root.replaceChildren();
render(<App />, root);
