// A small history-API router: the current path, and navigation that every
// mounted usePath() follows.
import { useEffect, useState } from 'preact/hooks';

const followers = new Set<() => void>();

function notify() {
  for (const follower of [...followers]) follower();
}

window.addEventListener('popstate', notify);

export function navigate(path: string, options: { replace?: boolean } = {}): void {
  if (options.replace) history.replaceState(null, '', path);
  else history.pushState(null, '', path);
  notify();
}

export function usePath(): string {
  const [path, setPath] = useState(location.pathname);
  useEffect(() => {
    const follow = () => setPath(location.pathname);
    followers.add(follow);
    follow();
    return () => {
      followers.delete(follow);
    };
  }, []);
  return path;
}

// The window opens "/index.html"; the root route takes it with "" and "/".
export function isRootPath(path: string): boolean {
  return path === '' || path === '/' || path === '/index.html';
}
