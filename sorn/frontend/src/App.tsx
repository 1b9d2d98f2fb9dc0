import { useEffect, useState } from 'preact/hooks';
import { invoke } from './bridge';

// Start page: asks the core for its version once on start and again on demand.
export function App() {
  const [version, setVersion] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  const checkVersion = () =>
    invoke<string>('get_app_version').then(
      (reply) => {
        setVersion(reply);
        setError(null);
        console.info(`page ready: get_app_version -> ${reply}`);
      },
      (reason) => setError(String(reason)),
    );

  useEffect(() => {
    checkVersion();
  }, []);

  return (
    <main class="mx-auto flex max-w-xl flex-col items-center gap-4 p-10">
      <h1 class="text-3xl font-bold">Sorn</h1>
      <button
        type="button"
        class="rounded bg-sky-700 px-4 py-2 font-semibold text-white hover:bg-sky-600"
        onClick={checkVersion}
      >
        Check version
      </button>
      {version !== null && <p data-testid="version">Version {version}</p>}
      {error !== null && (
        <p role="alert" class="text-red-400">
          {error}
        </p>
      )}
    </main>
  );
}
