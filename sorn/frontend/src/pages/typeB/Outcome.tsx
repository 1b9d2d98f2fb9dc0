// An action's outcome line, shown when it has text.
export function Outcome({ message, success }: { message: string; success: boolean }) {
  if (message === '') return null;
  return (
    <span role="status" class={`text-sm ${success ? 'text-green-600 dark:text-green-400' : 'text-red-600 dark:text-red-400'}`}>
      {message}
    </span>
  );
}
