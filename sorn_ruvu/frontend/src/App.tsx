import { useEffect } from 'preact/hooks';
import { MainLayout } from './components/MainLayout';
import { Home } from './pages/Home';

function NotFound() {
  useEffect(() => {
    document.title = 'Not found';
  }, []);
  return <p role="alert">Sorry, there's nothing at this address.</p>;
}

// The one page lives at "/" (the window opens "/index.html").
export function App({ path = window.location.pathname }: { path?: string }) {
  const isHome = path === '/' || path === '/index.html';
  return <MainLayout>{isHome ? <Home /> : <NotFound />}</MainLayout>;
}
