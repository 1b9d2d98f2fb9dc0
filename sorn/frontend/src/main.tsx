import { render } from 'preact';
import { App } from './App';
import './app.css';

const root = document.getElementById('app')!;
root.replaceChildren();
render(<App />, root);
