// The front end's models of what the native core sends, each with the reader
// that builds it from JSON by explicit keys. A key missing from the JSON
// leaves the member's default; a present key of the wrong kind is refused.
import { bool, int, json, list, num, optional, orDefault, record, text, uint, type Reader } from './read';

const textOr = orDefault(text, '');
const intOr = orDefault(int, 0);
const uintOr = orDefault(uint, 0);
const boolOr = orDefault(bool, false);
const jsonOr = orDefault(json, null);
// An object default is made anew for each read: a reader's default is never
// shared, so a caller that changes its result changes no later one.
const freshOr = <T>(read: Reader<T>, make: () => T): Reader<T> => (v, where) => (v === undefined ? make() : read(v, where));
const listOr = <T>(read: Reader<T>): Reader<T[]> => freshOr(list(read), () => []);

export interface ConnectionStatus {
  connected: boolean;
  cdpPort?: number;
}
export const readConnectionStatus = record<ConnectionStatus>('ConnectionStatus', {
  connected: ['connected', boolOr],
  cdpPort: ['cdp_port', optional(int)],
});

export interface LaunchChromeResult {
  success: boolean;
  cdpPort?: number;
  message: string;
}
export const readLaunchChromeResult = record<LaunchChromeResult>('LaunchChromeResult', {
  success: ['success', boolOr],
  cdpPort: ['cdp_port', optional(int)],
  message: ['message', textOr],
});

export interface Choice {
  value: string;
  label: string;
}
export interface OptionType {
  type: string;
  min?: number;
  max?: number;
  step?: number;
  choices?: Choice[];
}
export interface OptionDefinition {
  key: string;
  label: string;
  optionType: OptionType;
  default: unknown;
  hint?: string;
  required: boolean;
  visible: boolean;
}
export interface StrategyDefinition {
  id: string;
  name: string;
  description: string;
  httpBehavior: string;
  wsBehavior: string;
  options: OptionDefinition[];
}
const readChoice = record<Choice>('Choice', { value: ['value', textOr], label: ['label', textOr] });
const readOptionType = record<OptionType>('OptionType', {
  type: ['type', textOr],
  min: ['min', optional(num)],
  max: ['max', optional(num)],
  step: ['step', optional(num)],
  choices: ['choices', optional(list(readChoice))],
});
const readOptionDefinition = record<OptionDefinition>('OptionDefinition', {
  key: ['key', textOr],
  label: ['label', textOr],
  optionType: ['option_type', freshOr(readOptionType, () => ({ type: '' }))],
  default: ['default', jsonOr],
  hint: ['hint', optional(text)],
  required: ['required', boolOr],
  // As the core's own definition: an option is shown unless it says otherwise.
  visible: ['visible', orDefault(bool, true)],
});
export const readStrategyDefinition = record<StrategyDefinition>('StrategyDefinition', {
  id: ['id', textOr],
  name: ['name', textOr],
  description: ['description', textOr],
  httpBehavior: ['http_behavior', textOr],
  wsBehavior: ['ws_behavior', textOr],
  options: ['options', listOr(readOptionDefinition)],
});

export interface AttachedTargetInfo {
  targetId: string;
  targetType: string;
  url: string;
  title: string;
}
export const readAttachedTargetInfo = record<AttachedTargetInfo>('AttachedTargetInfo', {
  targetId: ['targetId', textOr],
  targetType: ['targetType', textOr],
  url: ['url', textOr],
  title: ['title', textOr],
});

export interface ClickElementResult {
  success: boolean;
  error?: string;
  selector: string;
  x?: number;
  y?: number;
  nodeId?: number;
}
export const readClickElementResult = record<ClickElementResult>('ClickElementResult', {
  success: ['success', boolOr],
  error: ['error', optional(text)],
  selector: ['selector', textOr],
  x: ['x', optional(num)],
  y: ['y', optional(num)],
  nodeId: ['nodeId', optional(int)],
});

export interface SendWsMessageResult {
  success: boolean;
  error?: string;
  pattern?: string;
}
export const readSendWsMessageResult = record<SendWsMessageResult>('SendWsMessageResult', {
  success: ['success', boolOr],
  error: ['error', optional(text)],
  pattern: ['pattern', optional(text)],
});

export interface UnifiedWsRegistryEntry {
  targetId: string;
  requestId: string;
  patternName: string;
  url: string;
  readyState: number;
  readyStateText: string;
  bufferedAmount?: number;
}
export interface UnifiedWsRegistryResult {
  count: number;
  // Absent when the reply has no entry list.
  entries?: UnifiedWsRegistryEntry[];
}
export const readUnifiedWsRegistryResult = record<UnifiedWsRegistryResult>('UnifiedWsRegistryResult', {
  count: ['count', intOr],
  entries: [
    'entries',
    optional(list(
      record<UnifiedWsRegistryEntry>('UnifiedWsRegistryEntry', {
        targetId: ['targetId', textOr],
        requestId: ['requestId', textOr],
        patternName: ['patternName', textOr],
        url: ['url', textOr],
        readyState: ['readyState', intOr],
        readyStateText: ['readyStateText', textOr],
        bufferedAmount: ['bufferedAmount', optional(int)],
      }),
    )),
  ],
});

export interface FlowStep {
  action: string;
  target: string;
  targetIndex: number;
  selector: string;
  before: number;
  after: number;
}
export interface WorkflowConfig {
  flows: FlowStep[];
}
export const readWorkflowConfig = record<WorkflowConfig>('WorkflowConfig', {
  flows: [
    'flows',
    listOr(
      record<FlowStep>('FlowStep', {
        action: ['action', orDefault(text, 'click')],
        target: ['target', textOr],
        targetIndex: ['target_index', intOr],
        selector: ['selector', textOr],
        before: ['before', uintOr],
        after: ['after', uintOr],
      }),
    ),
  ],
});
// What the native side reads: the keys of the workflow format.
export function workflowConfigJson(config: WorkflowConfig): unknown {
  return {
    flows: config.flows.map((s) => ({
      action: s.action,
      target: s.target,
      target_index: s.targetIndex,
      selector: s.selector,
      before: s.before,
      after: s.after,
    })),
  };
}

export interface FlowStepResult {
  stepIndex: number;
  success: boolean;
  error?: string;
  matchedTargetId?: string;
  matchedTargetUrl?: string;
  x?: number;
  y?: number;
  executionTimeMs: number;
}
export const readFlowStepResult = record<FlowStepResult>('FlowStepResult', {
  stepIndex: ['step_index', intOr],
  success: ['success', boolOr],
  error: ['error', optional(text)],
  matchedTargetId: ['matched_target_id', optional(text)],
  matchedTargetUrl: ['matched_target_url', optional(text)],
  x: ['x', optional(num)],
  y: ['y', optional(num)],
  executionTimeMs: ['execution_time_ms', uintOr],
});
export interface WorkflowResult {
  success: boolean;
  completedSteps: number;
  totalSteps: number;
  stepResults: FlowStepResult[];
  totalExecutionTimeMs: number;
  abortReason?: string;
}
export const readWorkflowResult = record<WorkflowResult>('WorkflowResult', {
  success: ['success', boolOr],
  completedSteps: ['completed_steps', intOr],
  totalSteps: ['total_steps', intOr],
  stepResults: ['step_results', listOr(readFlowStepResult)],
  totalExecutionTimeMs: ['total_execution_time_ms', uintOr],
  abortReason: ['abort_reason', optional(text)],
});

// Event payloads.
export interface ParseResult {
  parserType: string;
  strategy: string;
  url: string;
  contentLength: number;
  data: unknown;
  timestamp: string;
}
export const readParseResult = record<ParseResult>('ParseResult', {
  parserType: ['parser_type', textOr],
  strategy: ['strategy', textOr],
  url: ['url', textOr],
  contentLength: ['content_length', intOr],
  data: ['data', jsonOr],
  timestamp: ['timestamp', textOr],
});
export interface WsRegistryUpdatedEvent {
  targetId: string;
  requestId: string;
  url: string;
  patternName: string;
}
export const readWsRegistryUpdatedEvent = record<WsRegistryUpdatedEvent>('WsRegistryUpdatedEvent', {
  targetId: ['target_id', textOr],
  requestId: ['request_id', textOr],
  url: ['url', textOr],
  patternName: ['pattern_name', textOr],
});
export interface TargetAttachedEvent {
  targetId: string;
  sessionId: string;
}
export const readTargetAttachedEvent = record<TargetAttachedEvent>('TargetAttachedEvent', {
  targetId: ['target_id', textOr],
  sessionId: ['session_id', textOr],
});
export interface TargetDestroyedEvent {
  targetId: string;
}
export const readTargetDestroyedEvent = record<TargetDestroyedEvent>('TargetDestroyedEvent', {
  targetId: ['target_id', textOr],
});
export interface WorkflowProgressEvent {
  currentStep: number;
  totalSteps: number;
  stepResult?: FlowStepResult;
  status: string;
}
export const readWorkflowProgressEvent = record<WorkflowProgressEvent>('WorkflowProgressEvent', {
  currentStep: ['current_step', intOr],
  totalSteps: ['total_steps', intOr],
  stepResult: ['step_result', optional(readFlowStepResult)],
  status: ['status', textOr],
});

export type { Reader };
