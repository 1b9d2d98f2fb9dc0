// The card's own reading of the workflow editor: exact keys, unknown keys
// ignored, missing keys at their defaults, wrong kinds refused. The object
// and the array (positional) forms are both read.
import type { FlowStep, WorkflowConfig } from '../../services/models';

export type WorkflowReading = { config: WorkflowConfig } | { error: string };

class WorkflowTextError extends Error {}

const STEP_KEYS = ['action', 'target', 'target_index', 'selector', 'before', 'after'] as const;
type StepKey = (typeof STEP_KEYS)[number];

function kindOf(value: unknown): string {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'an array';
  if (typeof value === 'number') return String(value);
  if (typeof value === 'string') return `the text ${JSON.stringify(value)}`;
  return typeof value === 'object' ? 'an object' : typeof value;
}

function fail(where: string, expected: string, value: unknown): never {
  throw new WorkflowTextError(`${where}: expected ${expected}, found ${kindOf(value)}`);
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function readText(value: unknown, where: string): string {
  return typeof value === 'string' ? value : fail(where, 'a text', value);
}

function readCount(value: unknown, where: string, max: number): number {
  if (typeof value === 'number' && Number.isInteger(value) && value >= 0 && value <= max) return value;
  return fail(where, `a whole number from 0 to ${max}`, value);
}

function readStepField(step: FlowStep, key: StepKey, value: unknown, where: string) {
  const at = `${where}.${key}`;
  switch (key) {
    case 'action':
      step.action = readText(value, at);
      break;
    case 'target':
      step.target = readText(value, at);
      break;
    case 'selector':
      step.selector = readText(value, at);
      break;
    case 'target_index':
      step.targetIndex = readCount(value, at, 2147483647);
      break;
    case 'before':
      step.before = readCount(value, at, Number.MAX_SAFE_INTEGER);
      break;
    case 'after':
      step.after = readCount(value, at, Number.MAX_SAFE_INTEGER);
      break;
  }
}

function readStep(value: unknown, where: string): FlowStep {
  const step: FlowStep = { action: 'click', target: '', targetIndex: 0, selector: '', before: 0, after: 0 };
  if (Array.isArray(value)) {
    if (value.length > STEP_KEYS.length) fail(where, `at most ${STEP_KEYS.length} elements`, value);
    value.forEach((item, i) => readStepField(step, STEP_KEYS[i], item, where));
  } else if (isObject(value)) {
    for (const key of STEP_KEYS) if (Object.hasOwn(value, key)) readStepField(step, key, value[key], where);
  } else {
    fail(where, 'a step object', value);
  }
  return step;
}

function readFlows(value: unknown): FlowStep[] {
  if (!Array.isArray(value)) fail('flows', 'a list of steps', value);
  return value.map((item, i) => readStep(item, `flows[${i}]`));
}

export function readWorkflowText(text: string): WorkflowReading {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    return { error: `Invalid JSON: ${error instanceof Error ? error.message : String(error)}` };
  }
  try {
    if (Array.isArray(parsed)) {
      if (parsed.length > 1) fail('workflow', 'one element (the flows)', parsed);
      return { config: { flows: parsed.length === 0 ? [] : readFlows(parsed[0]) } };
    }
    if (!isObject(parsed)) fail('workflow', 'an object', parsed);
    return { config: { flows: Object.hasOwn(parsed, 'flows') ? readFlows(parsed.flows) : [] } };
  } catch (error) {
    if (error instanceof WorkflowTextError) return { error: error.message };
    throw error;
  }
}
