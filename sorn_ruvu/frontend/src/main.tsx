import { render } from 'preact';
import { App } from './App';
import { installErrorBanner } from './errorBanner';

installErrorBanner(document, window);
const root = document.getElementById('app')!;
root.replaceChildren();
render(<App />, root);
