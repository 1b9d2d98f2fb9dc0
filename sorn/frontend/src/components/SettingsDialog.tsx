// "App Settings": launch URL, start strategy and theme. Save stores and
// applies all three; Cancel and Escape leave everything as it was.
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { checkLaunchUrl, STRATEGY_PAGES, type StrategyId } from '../shell/settings';
import type { ThemeChoice } from '../shell/theme';
import { useEscape } from '../shell/useEscape';

export interface SettingsValues {
  launchUrl: string;
  startStrategy: StrategyId;
  theme: ThemeChoice;
}

export interface SettingsDialogProps {
  initial: SettingsValues;
  onSave: (values: SettingsValues) => void;
  onCancel: () => void;
}

export const URL_REFUSED = 'Enter an http:// or https:// address.';

const THEMES: { value: ThemeChoice; label: string }[] = [
  { value: 'system', label: 'System' },
  { value: 'light', label: 'Light' },
  { value: 'dark', label: 'Dark' },
];

export function SettingsDialog({ initial, onSave, onCancel }: SettingsDialogProps) {
  const [url, setUrl] = useState(initial.launchUrl);
  const [strategy, setStrategy] = useState<StrategyId>(initial.startStrategy);
  const [theme, setTheme] = useState<ThemeChoice>(initial.theme);
  const [refusal, setRefusal] = useState<string | null>(null);
  const urlField = useRef<HTMLInputElement>(null);
  const dialog = useRef<HTMLDivElement>(null);

  // Modal: Tab and Shift+Tab go round the dialog's own controls.
  const keepFocusInside = (event: KeyboardEvent) => {
    if (event.key !== 'Tab' || !dialog.current) return;
    const controls = [...dialog.current.querySelectorAll<HTMLElement>('input, select, button')];
    const first = controls[0];
    const last = controls[controls.length - 1];
    if (event.shiftKey && document.activeElement === first) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && document.activeElement === last) {
      event.preventDefault();
      first.focus();
    }
  };

  // In the commit, so what is typed once the dialog shows lands in the field.
  useLayoutEffect(() => {
    urlField.current?.focus();
  }, []);
  useEscape(true, onCancel);

  const save = () => {
    const checked = checkLaunchUrl(urlField.current?.value ?? url);
    if (checked === null) {
      setRefusal(URL_REFUSED);
      urlField.current?.focus();
      return;
    }
    onSave({ launchUrl: checked, startStrategy: strategy, theme });
  };

  return (
    <div class="fixed inset-0 z-50 flex items-center justify-center">
      <div class="absolute inset-0 bg-black/50" onClick={onCancel}></div>
      <div
        ref={dialog}
        onKeyDown={keepFocusInside}
        role="dialog"
        aria-modal="true"
        aria-labelledby="app-settings-title"
        class="relative card w-full max-w-md space-y-4"
      >
        <h2 id="app-settings-title" class="text-lg font-semibold">
          App Settings
        </h2>
        <div>
          <label for="settings-launch-url" class="block text-sm font-medium mb-1">
            Launch URL
          </label>
          <input
            id="settings-launch-url"
            ref={urlField}
            type="text"
            class="input-field"
            value={url}
            aria-invalid={refusal !== null}
            aria-describedby={refusal !== null ? 'settings-launch-url-error' : undefined}
            onInput={(e) => {
              setUrl((e.currentTarget as HTMLInputElement).value);
              setRefusal(null);
            }}
            onKeyDown={(e) => {
              if (e.key === 'Enter') {
                e.preventDefault();
                save();
              }
            }}
          />
          {refusal !== null && (
            <p id="settings-launch-url-error" role="alert" class="text-sm text-red-600 dark:text-red-400 mt-1">
              {refusal}
            </p>
          )}
        </div>
        <SelectField
          id="settings-start-strategy"
          label="Start strategy"
          choices={STRATEGY_PAGES.map((page) => ({ value: page.id, label: page.title }))}
          value={strategy}
          onChange={(value) => setStrategy(value as StrategyId)}
        />
        <SelectField
          id="settings-theme"
          label="Theme"
          choices={THEMES}
          value={theme}
          onChange={(value) => setTheme(value as ThemeChoice)}
        />
        <div class="flex justify-end gap-2">
          <button type="button" class="btn-secondary" onClick={onCancel}>
            Cancel
          </button>
          <button type="button" class="btn-primary" onClick={save}>
            Save
          </button>
        </div>
      </div>
    </div>
  );
}

interface SelectFieldProps {
  id: string;
  label: string;
  choices: readonly { value: string; label: string }[];
  value: string;
  onChange: (value: string) => void;
}

function SelectField({ id, label, choices, value, onChange }: SelectFieldProps) {
  return (
    <div>
      <label for={id} class="block text-sm font-medium mb-1">
        {label}
      </label>
      <select id={id} class="input-field" onChange={(e) => onChange((e.currentTarget as HTMLSelectElement).value)}>
        {choices.map((choice) => (
          <option key={choice.value} value={choice.value} selected={choice.value === value}>
            {choice.label}
          </option>
        ))}
      </select>
    </div>
  );
}
