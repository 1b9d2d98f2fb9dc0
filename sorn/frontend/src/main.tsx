import { render } from 'preact';
import { App } from './App';
import { installShoeCanvas } from './game/shoeCanvas';
import { NativeInterop } from './services/nativeInterop';
import { installCdpMonitor } from './shell/cdpMonitor';
import './css/input.css';

// Event subscriptions and theme functions exist before any page asks for them.
installCdpMonitor();
installShoeCanvas();

const root = document.getElementById('app')!;
root.replaceChildren();
render(<App interop={new NativeInterop()} />, root);
