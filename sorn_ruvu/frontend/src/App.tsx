import { useEffect, useState } from 'preact/hooks';
import { invoke } from './bridge';

// Start page of the board: asks the core once on start, and again on demand,
// whether it runs in sample mode.
export function App() {
  const [sampleMode, setSampleMode] = useState<boolean | null>(null);
  const [error, setError] = useState<string | null>(null);

  const checkSampleMode = () =>
    invoke<boolean>('is_sample_mode').then(
      (reply) => {
        setSampleMode(reply);
        setError(null);
        console.info(`page ready: is_sample_mode -> ${reply}`);
      },
      (reason) => setError(String(reason)),
    );

  useEffect(() => {
    checkSampleMode();
  }, []);

  return (
    <main class="container py-5 text-center">
      <h1 class="mb-4">SornRuvu</h1>
      <button type="button" class="btn btn-primary" onClick={checkSampleMode}>
        <i class="fa-solid fa-flask me-2" />
        Check sample mode
      </button>
      {sampleMode !== null && (
        <p class="mt-3" data-testid="sample-mode">
          {sampleMode ? 'Sample mode' : 'Live mode'}
        </p>
      )}
      {error !== null && (
        <p role="alert" class="mt-3 text-danger">
          {error}
        </p>
      )}
    </main>
  );
}
