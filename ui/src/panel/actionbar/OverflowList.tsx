import {
  closestCenter,
  DndContext,
  KeyboardSensor,
  PointerSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
} from "@dnd-kit/core";
import { restrictToParentElement, restrictToVerticalAxis } from "@dnd-kit/modifiers";
import {
  arrayMove,
  SortableContext,
  sortableKeyboardCoordinates,
  useSortable,
  verticalListSortingStrategy,
} from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import clsx from "clsx";
import type { RefObject } from "react";
import type { ActionItem } from "./actionCache";
import { shortcutHint } from "./shortcutHint";

interface OverflowListProps {
  actions: readonly ActionItem[];
  open: boolean;
  flashId: string | null;
  isStreaming: boolean;
  activeActionId: string | null;
  listRef: RefObject<HTMLDivElement | null>;
  onRun: (id: string) => void;
  onReorder: (list: ActionItem[]) => void;
}

const modifiers = [restrictToVerticalAxis, restrictToParentElement];

export function OverflowList(props: OverflowListProps) {
  const { actions, open, listRef } = props;
  const sensors = useSensors(
    useSensor(PointerSensor),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    const from = actions.findIndex((a) => a.id === active.id);
    const to = actions.findIndex((a) => a.id === over.id);
    if (from < 0 || to < 0) return;
    props.onReorder(arrayMove([...actions], from, to));
  };

  return (
    <div
      ref={listRef}
      data-testid="overflow-list"
      aria-hidden={!open}
      className={clsx(
        "relative min-h-0 shrink transition-all duration-300 ease-in-out",
        // Closed, it is no scroller: WebKit animates a scroller's overlay scroll bar in and out
        // after each showing of the panel, waking the page 60 times a second for about 3 s.
        open ? "max-h-[2000px] overflow-y-auto opacity-100" : "max-h-0 overflow-hidden opacity-0",
      )}
    >
      <DndContext sensors={sensors} collisionDetection={closestCenter} modifiers={modifiers} onDragEnd={onDragEnd}>
        <SortableContext items={actions.map((a) => a.id)} strategy={verticalListSortingStrategy}>
          <ul className="px-2 py-1">
            {actions.map((action, index) => (
              <OverflowRow key={action.id} action={action} position={index + 1} {...props} />
            ))}
          </ul>
        </SortableContext>
      </DndContext>
    </div>
  );
}

interface OverflowRowProps extends OverflowListProps {
  action: ActionItem;
  position: number;
}

function OverflowRow({ action, position, flashId, isStreaming, activeActionId, onRun, open }: OverflowRowProps) {
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({ id: action.id });
  const highlighted = action.id === flashId || (isStreaming && action.id === activeActionId);
  return (
    <li
      ref={setNodeRef}
      data-action-id={action.id}
      style={{ transform: CSS.Transform.toString(transform), transition }}
      onClick={() => onRun(action.id)}
      className={clsx(
        "flex cursor-pointer items-center justify-between rounded-md px-2 py-1.5",
        highlighted && "bg-black/5 dark:bg-white/10",
        isStreaming ? "opacity-40" : "hover:bg-black/5 dark:hover:bg-white/10",
        isDragging && "opacity-50",
      )}
    >
      <span className="flex min-w-0 items-center gap-2 text-gray-700 dark:text-gray-300">
        <span aria-hidden="true" className="material-symbols-outlined text-gray-400" style={{ fontSize: 18 }}>
          {action.icon}
        </span>
        <span className="truncate text-[13px]">{action.label}</span>
      </span>
      <span className="flex shrink-0 items-center gap-2">
        <span className="shortcut-hint text-[10px] text-gray-400">{shortcutHint(position)}</span>
        <span
          {...attributes}
          {...listeners}
          tabIndex={open ? 0 : -1}
          title="Drag to reorder"
          aria-label={`Reorder ${action.label}`}
          data-testid="drag-handle"
          onMouseDown={(event) => event.preventDefault()}
          onClick={(event) => event.stopPropagation()}
          className="material-symbols-outlined cursor-grab text-gray-400 active:cursor-grabbing"
          style={{ fontSize: 18 }}
        >
          format_line_spacing
        </span>
      </span>
    </li>
  );
}
