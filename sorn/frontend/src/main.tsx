import { render } from 'preact';
import { App } from './App';
import { NativeInterop } from './services/nativeInterop';
import { installCdpMonitor } from './shell/cdpMonitor';
import './css/input.css';

// Event subscriptions and theme functions exist before any page asks for them.
installCdpMonitor();

const root = document.getElementById('app')!;
root.replaceChildren();
render(<App interop={new NativeInterop()} />, root);
