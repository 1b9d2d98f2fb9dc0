import { useShell } from '../shell/context';

// Opens the App Settings dialog; found at the foot of the option drawer and
// of the analysis pages' side column.
export function AppSettingsButton() {
  const { openSettings } = useShell();
  return (
    <button type="button" class="btn-secondary w-full" onClick={(e) => openSettings(e.currentTarget as HTMLElement)}>
      App Settings
    </button>
  );
}
