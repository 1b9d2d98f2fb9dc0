import { useEffect, useRef } from 'preact/hooks';

// False once the component is gone: work that resumes after that makes no
// further call (it would act for a page the user has left).
export function useAlive(): { readonly current: boolean } {
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);
  return alive;
}
