// One editor per visible option, by its type. Edits are written into the
// given value map and reported on the change event, never per keystroke.
import { useId, useState } from 'preact/hooks';
import type { OptionDefinition } from '../services/models';
import type { OptionValues } from '../services/nativeInterop';
import { asFlag, asNumber, asTags, asText, numberInput, splitTags } from '../services/optionValues';

export const TAG_PLACEHOLDER = '쉼표로 구분 (예: id, type, status)';

export interface DynamicOptionEditorProps {
  options?: OptionDefinition[];
  values?: OptionValues;
  valuesChanged?: (values: OptionValues) => void | Promise<void>;
}

export function DynamicOptionEditor({ options = [], values = {}, valuesChanged }: DynamicOptionEditorProps) {
  const idPrefix = useId();
  const [, setRevision] = useState(0);

  const commit = async (key: string, value: unknown) => {
    values[key] = value;
    setRevision((n) => n + 1);
    await valuesChanged?.(values);
  };

  return (
    <div class="space-y-4">
      {options
        .filter((option) => option.visible)
        .map((option, index) => {
          const id = `${idPrefix}-${index}`;
          const hint = option.hint ?? '';
          return (
            <div
              key={option.key}
              class="option-item p-3 bg-white dark:bg-gray-700 border border-gray-200 dark:border-gray-600 rounded shadow-sm"
            >
              <label for={id} class="block text-sm font-medium mb-2 text-gray-700 dark:text-gray-300">
                {option.label}
                {option.required && <span class="text-red-500 ml-1">*</span>}
              </label>
              <OptionInput id={id} option={option} value={values[option.key] ?? null} commit={(v) => commit(option.key, v)} />
              {hint !== '' && option.optionType.type !== 'boolean' && (
                <p class="text-xs text-gray-500 dark:text-gray-400 mt-2">{hint}</p>
              )}
            </div>
          );
        })}
    </div>
  );
}

interface OptionInputProps {
  id: string;
  option: OptionDefinition;
  value: unknown;
  commit: (value: unknown) => void;
}

function OptionInput({ id, option, value, commit }: OptionInputProps) {
  const type = option.optionType;
  const hint = option.hint ?? '';
  const target = (event: Event) => event.currentTarget as HTMLInputElement;
  switch (type.type) {
    case 'text':
      return (
        <input
          id={id}
          type="text"
          class="input-field"
          placeholder={hint}
          value={asText(value)}
          onChange={(e) => commit(target(e).value)}
        />
      );
    case 'number':
      return (
        <input
          id={id}
          type="number"
          class="input-field"
          min={type.min}
          max={type.max}
          value={asNumber(value)}
          onChange={(e) => commit(numberInput(target(e).value))}
        />
      );
    case 'boolean':
      return (
        <label class="flex items-center gap-2 cursor-pointer">
          <input
            id={id}
            type="checkbox"
            class="w-4 h-4 rounded text-blue-600"
            checked={asFlag(value)}
            onChange={(e) => commit(target(e).checked)}
          />
          <span class="text-sm text-gray-600 dark:text-gray-400">{hint}</span>
        </label>
      );
    case 'select': {
      // `selected` on the option: a select value that matches no choice would
      // leave the list blank instead of showing its first choice.
      const current = asText(value);
      return (
        <select id={id} class="input-field" onChange={(e) => commit((e.currentTarget as HTMLSelectElement).value)}>
          {(type.choices ?? []).map((choice) => (
            <option key={choice.value} value={choice.value} selected={choice.value === current}>
              {choice.label}
            </option>
          ))}
        </select>
      );
    }
    case 'tag_list': {
      const tags = asTags(value);
      return (
        <div class="space-y-2">
          <input
            id={id}
            type="text"
            class="input-field"
            placeholder={hint !== '' ? hint : TAG_PLACEHOLDER}
            value={tags.join(', ')}
            onChange={(e) => commit(splitTags(target(e).value))}
          />
          {tags.length > 0 && (
            <div class="flex flex-wrap gap-1">
              {tags.map((tag, i) => (
                <span
                  key={i}
                  class="px-2 py-1 bg-blue-100 dark:bg-blue-900/50 text-blue-800 dark:text-blue-300 text-xs rounded"
                >
                  {tag}
                </span>
              ))}
            </div>
          )}
        </div>
      );
    }
    case 'range': {
      const current = asNumber(value);
      return (
        <div class="flex items-center gap-3">
          <span class="text-xs text-gray-500 dark:text-gray-400">{type.min}</span>
          <input
            id={id}
            type="range"
            class="flex-1"
            min={type.min}
            max={type.max}
            step={type.step ?? 1}
            value={current}
            onChange={(e) => commit(numberInput(target(e).value))}
          />
          <span class="text-xs text-gray-500 dark:text-gray-400">{type.max}</span>
          <span class="text-sm font-mono w-12 text-center bg-gray-100 dark:bg-gray-600 dark:text-gray-200 rounded px-2 py-1">
            {current}
          </span>
        </div>
      );
    }
    default:
      return <span class="text-gray-500 dark:text-gray-400 text-sm">지원하지 않는 옵션 타입: {type.type}</span>;
  }
}
